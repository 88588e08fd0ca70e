/*
 * Turns each mascot operation into a sheet name, loads it and chooses how it ends: idling and
 * talking loop, while an answer reaction plays once and its callback goes back to idling.
 */
#include "mascot/Kovo.h"

#include <random>

#include "engine/base/MainThread.h"

engine::RefPtr<Kovo> Kovo::create(const std::string& suffix) {
    auto kovo = engine::adoptRef(new Kovo());
    return kovo->initWithSuffix(suffix) ? kovo : nullptr;
}

bool Kovo::initWithSuffix(const std::string& suffix) {
    // The suffix goes first, because `animationName` already reads it for the name on the next
    // line.
    suffix_ = suffix;
    if (!initWithName(animationName("_idle"))) {
        return false;
    }
    playloop();
    return true;
}

std::string Kovo::animationName(const std::string& part) const {
    return "kovo" + suffix_ + part;
}

std::string Kovo::randomOf(const std::string& part) {
    ENGINE_ASSERT_MAIN_THREAD();
    // One generator, seeded once, serves every mascot; it has no lock, hence the main-thread
    // check.
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> oneOrTwo(1, 2);
    return part + std::to_string(oneOrTwo(generator));
}

void Kovo::idle() {
    load(animationName("_idle"));
    playloop();
}

void Kovo::playOnceThenIdle(const std::string& part) {
    // `load` stops what ran before, so a pending return to idle of an earlier animation never
    // cuts this one short.
    load(animationName(randomOf(part)));
    playcallback([this] { idle(); });
}

void Kovo::correct() {
    playOnceThenIdle("_answ_cor_");
}

void Kovo::incorrect() {
    playOnceThenIdle("_answ_incor_");
}

void Kovo::speek() {
    load(animationName(randomOf("_speak_")));
    playloop();
}
