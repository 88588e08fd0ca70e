/*
 * Reports each markup problem the label finds in a text as one finding without a URL, prefixed by
 * its field.
 */
#include "MarkupCheck.h"

#include "ui/ZintraLabel.h"

void MarkupCheck::run(const std::vector<MarkedUpText>& texts, std::vector<Finding>& findings) {
    for (const MarkedUpText& text : texts) {
        for (const std::string& problem : ZintraLabel::markupProblems(text.text)) {
            findings.push_back({FindingKind::Markup, text.place, "", text.field + ": " + problem});
        }
    }
}
