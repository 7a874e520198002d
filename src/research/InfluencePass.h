#pragma once

#include "ai/LLMConfiguration.h"
#include "core/Result.h"
#include "knowledge/SharedFinding.h"
#include "research/ResearchReplies.h"
#include "store/InfluenceEvidence.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace lirn {

class StoreContext;

/// One web-search pass of the influence research: its prompt, its objective and the saving of
/// the cited statements it returns.
namespace InfluencePass {

/// The fixed system prompt of every pass.
QString systemPrompt();
/// The three rotating sets of search angles; pass p uses set p mod 3.
const QList<QStringList> &searchAngles();
/// The user text of pass `passIndex`: the target, the angles and (unless the shared client
/// takes contributions) the known candidates and the sources already used.
QString objective(const QString &target, int passIndex, const QList<InfluenceEvidence> &savedRows,
                  bool clientContributes);

/// What a statement's influence (or a saved row) counts as for "already saved": the evidence
/// key of subject, source, influence and speaker, then "|" and the subject work trimmed and
/// lowercased.
QString passDedupeKey(const InfluenceEvidence &row);
QString passDedupeKey(const QString &subject, const OmbrelPassResponse::RawEvidence &statement,
                      const OmbrelPassResponse::RawInfluence &influence);

struct SaveInputs {
    QString researchID;
    LLMConfiguration configuration;
    QString subject;
    std::optional<QString> subjectWork;
    QString subjectKind;
};

/// Turns the pass's statements into new evidence rows with their provenance, saved together
/// in one transaction (nothing of the pass stays staged when the save fails); gives the new
/// rows as shared findings, or the store's failure.
Result<QList<SharedFinding>, QString> save(const QList<OmbrelPassResponse::RawEvidence> &statements,
                                           const SaveInputs &inputs,
                                           const QList<InfluenceEvidence> &savedRows,
                                           StoreContext &knowledge);

/// The influenced artists (by name key) of statements set aside only because they name
/// another work than the one researched; empty when no work is researched.
QSet<QString> otherWorkArtists(const QList<OmbrelPassResponse::RawEvidence> &statements,
                               const SaveInputs &inputs);

} // namespace InfluencePass

} // namespace lirn
