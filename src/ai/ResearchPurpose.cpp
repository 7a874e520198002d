/*
 * Turns research purposes into the texts that name them and back, and tells which purposes can do
 * without searching. Both conversions walk one shared table, so a text written from a purpose
 * reads back as that purpose.
 */
#include "ai/ResearchPurpose.h"

#include <array>

namespace lirn {

namespace {

// Nothing ties these rows to the enum at compile time: a purpose without a row would be written as
// a null string and never read back.
constexpr std::array<std::pair<ResearchPurpose, const char16_t *>, 10> names{{
    {ResearchPurpose::influences, u"influences"},
    {ResearchPurpose::legacy, u"legacy"},
    {ResearchPurpose::roots, u"roots"},
    {ResearchPurpose::credits, u"credits"},
    {ResearchPurpose::missing, u"missing"},
    {ResearchPurpose::guide, u"guide"},
    {ResearchPurpose::liner, u"liner"},
    {ResearchPurpose::bridge, u"bridge"},
    {ResearchPurpose::scene, u"scene"},
    {ResearchPurpose::curate, u"curate"},
}};

} // namespace

QString researchPurposeRawValue(ResearchPurpose purpose) {
    for (const auto &[value, name] : names) {
        if (value == purpose)
            return QString::fromUtf16(name);
    }
    return QString();
}

std::optional<ResearchPurpose> researchPurposeFromRawValue(const QString &text) {
    for (const auto &[value, name] : names) {
        if (text == QStringView(name))
            return value;
    }
    return std::nullopt;
}

bool researchPurposeRunsWithoutSearch(ResearchPurpose purpose) {
    return purpose == ResearchPurpose::guide || purpose == ResearchPurpose::liner ||
           purpose == ResearchPurpose::curate;
}

// A subset of researchPurposeRunsWithoutSearch: guide is only in that one, so it may search but
// need not.
bool researchPurposeNeverSearches(ResearchPurpose purpose) {
    return purpose == ResearchPurpose::liner || purpose == ResearchPurpose::curate;
}

} // namespace lirn
