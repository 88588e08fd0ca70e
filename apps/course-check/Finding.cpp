/*
 * Turns a finding's kind into the words a reader of the findings sees; the switch has no default,
 * so compilers that check enum switches can point out a kind added without a name.
 */
#include "Finding.h"

const char* findingKindName(FindingKind kind) {
    switch (kind) {
        case FindingKind::Document:
            return "document";
        case FindingKind::Field:
            return "field";
        case FindingKind::ItemUnreadable:
            return "item unreadable";
        case FindingKind::ItemUnknownType:
            return "item of unknown type";
        case FindingKind::ItemUnfinishable:
            return "item cannot be finished";
        case FindingKind::MediumMissing:
            return "medium missing";
        case FindingKind::MediumWrongType:
            return "medium of wrong type";
        case FindingKind::MediumUndecodable:
            return "medium does not decode";
        case FindingKind::Markup:
            return "markup";
        case FindingKind::Unreachable:
            return "unreachable";
    }
    // Reached only by a value that is none of the listed kinds, such as one cast from an integer.
    return "?";
}
