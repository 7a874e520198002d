#pragma once

#include <QString>

#include <optional>

namespace lirn {

/// The research action of a session; raw values equal the case names.
enum class ResearchPurpose {
    influences,
    legacy,
    roots,
    credits,
    missing,
    guide,
    liner,
    bridge,
    scene,
    curate,
};

QString researchPurposeRawValue(ResearchPurpose purpose);
/// Exactly one of the ten raw values (case-sensitive); anything else gives none.
std::optional<ResearchPurpose> researchPurposeFromRawValue(const QString &text);
/// guide, liner and curate may run without web search; every other purpose needs it.
bool researchPurposeRunsWithoutSearch(ResearchPurpose purpose);
/// liner and curate never search, whatever the provider offers.
bool researchPurposeNeverSearches(ResearchPurpose purpose);

} // namespace lirn
