#pragma once

#include <string>
#include <utility>
#include <vector>

// Usage events for the host's analytics services (`host::HostBridge`): plain named events,
// Exponea events with attributes, and the identification of the signed-in customer. Fire and
// forget: nothing comes back, and a host without analytics makes every call a no-op. All
// static; main thread.
//
// Example (the e-mail login screen after a successful login):
//   AnalyticsHelper::sendEvent("analytics_login");
class AnalyticsHelper {
public:
    // The course of an "activation" event; each names the course key it stands for.
    enum ExponeaActivationType {
        ExponeaActivationClass1 = 0,  // "class1"
        ExponeaActivationClass2 = 1,  // "class2"
        ExponeaActivationClass3 = 2,  // "class3"
        ExponeaActivationClass4 = 3,  // "class4"
        ExponeaActivationClass5 = 4,  // "class5"
        ExponeaActivationClass7 = 5,  // "class7"
    };

    // Ordered (name, value) pairs.
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    // An empty name sends nothing.
    static void sendEvent(const std::string& name);
    // The common attributes ("user_id", "language", "source_name_ua", "source_name_crm",
    // "device", "country", "client_ip", "app_id", "app_version", from the signed-in user and
    // the app), then `attributes`. An empty name sends nothing.
    static void sendExponeaEvent(const std::string& name, const Attributes& attributes);
    // `list` as the host takes it: name1, value1, name2, value2, ...
    static void sendExponeaEventInner(const std::string& name,
                                      const std::vector<std::string>& list);
    // "activation" with ("product_id", V) and ("exercise", V), V = "teacher_" + the course key
    // of `type`; nothing when `lessonId` is the lesson of the last activation sent.
    static void sendExponeaEventActivation(ExponeaActivationType type, int lessonId);
    // The same for a course key; keys without an activation type send nothing.
    static void sendExponeaEventActivation(const std::string& courseKey, int lessonId);
    // `userId` in decimal, for the app "teacher".
    static void identifyExponeaCustomer(const std::string& userId);

    // The type whose course key is `courseKey`; false when there is none.
    static bool activationTypeForCourseKey(const std::string& courseKey,
                                           ExponeaActivationType& type);

    // The lesson of the last "activation" sent; -1 until one is. Process lifetime only.
    static int last_sended_activation_lesson_id;
};
