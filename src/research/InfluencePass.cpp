/*
 * Prepares one web-search pass over an artist's influences and stores what its reply yields.
 * systemPrompt fixes the JSON shape of the answer, and objective adds the target, one set of
 * search angles and, for some callers, what earlier passes found. save then filters the reply's
 * statements, drops influences whose passDedupeKey is already known, and stages the remaining rows
 * with their origin for a single store save. otherWorkArtists applies the same early filters but
 * collects the artists that save passes over for naming another work. Only constant texts outlive
 * a call, so the caller hands in the saved rows.
 */
#include "research/InfluencePass.h"

#include "ai/AIProviderKind.h"
#include "core/Clock.h"
#include "core/LinkRules.h"
#include "core/NameKeys.h"
#include "store/FindingOrigin.h"
#include "store/ScoredInfluence.h"
#include "store/StoreContext.h"

#include <QSet>

namespace lirn::InfluencePass {

// The values in this schema are a contract with the code below: save compares relationType letter
// for letter with relationRawValues, and makeRow looks for exactly direct_quote in directness.
// Rewording one here alone would make save drop statements or store quotes as paraphrases.
QString systemPrompt() {
    static const QString prompt = QStringLiteral(
        "You are a music historian and liner-note writer performing primary-source musical lineage research "
        "(Ombrel methodology).\n"
        "Find artists that the specified subject (or their bandmates/producers) has explicitly named as an "
        "influence in public interviews, documentaries, podcasts, liner notes, or respected music "
        "criticism.\n"
        "For every `curatorNote`, write 1\u20132 tight, plainspoken liner-note sentences\u2014concrete, "
        "specific, and "
        "musical (like a record-store clerk or Criterion booklet, never an academic essay). Add specific "
        "context the quote doesn't already say (album, era, instrument, recording trick, or songwriting "
        "habit "
        "that carried over), and avoid clich\u00e9s like \"served as\", \"blueprint\", \"foundational\", "
        "\"pivotal\", \"seminal\", \"tapestry\", \"testament\", or \"sonic\". NEVER invent a critic, quote, "
        "or "
        "URL.\n"
        "\n"
        "Respond with ONLY a valid JSON object matching this schema:\n"
        "{\n"
        "  \"evidence\": [\n"
        "    {\n"
        "      \"influences\": [\n"
        "        {\n"
        "          \"artist\": \"Single influencing artist or band name\",\n"
        "          \"artistWork\": \"Single album or song title by the influencing artist (never combine "
        "with "
        "'/'), or null\",\n"
        "          \"subjectWork\": \"Single album or song by the subject affected, or null\",\n"
        "          \"curatorNote\": \"1-2 plainspoken, specific liner-note sentences\"\n"
        "        }\n"
        "      ],\n"
        "      \"relationType\": \"explicit_influence\" | \"formative_listening\" | \"technique_model\" | "
        "\"admiration\",\n"
        "      \"speaker\": \"Who said it (e.g. artist name, bandmate, producer)\",\n"
        "      \"authors\": [\"Byline name\"], \"locator\": \"Page or timestamp if known\",\n"
        "      \"quote\": \"Short exact excerpt or empty string\",\n"
        "      \"context\": \"Brief context of the interview\",\n"
        "      \"sourceUrl\": \"https://...\",\n"
        "      \"sourceTitle\": \"Article or interview headline without publication suffix\",\n"
        "      \"publisher\": \"Publication / channel name\",\n"
        "      \"publishedAt\": \"YYYY-MM-DD or YYYY or null\",\n"
        "      \"mediaType\": \"written\" | \"video\" | \"documentary\" | \"audio\" | \"other\",\n"
        "      \"directness\": \"direct_quote\" | \"clear_paraphrase\"\n"
        "    }\n"
        "  ]\n"
        "}\n"
        "Rules:\n"
        "- Only include real, verifiable claims from public interviews or journalism. Never invent fake "
        "quotes "
        "or URLs.\n"
        "- For a song or album target, set subjectWork to its exact supplied title and omit general artist "
        "influences.\n"
        "- Split multi-artist mentions into separate objects inside `influences`.\n"
        "- Never include the subject as an influence on themselves.\n"
        "- Keep web searches focused (2\u20134 targeted queries) and return JSON promptly.");
    return prompt;
}

// objective picks a set by a remainder of 3, so the outer list has to keep three entries. A fourth
// set would never be chosen, and with two the at() call would go out of range on every third pass.
const QList<QStringList> &searchAngles() {
    static const QList<QStringList> angles = {
        {QStringLiteral("long-form written interviews and profiles"),
         QStringLiteral("early-career interviews and archived publications"),
         QStringLiteral("questions about childhood listening and first records"),
         QStringLiteral("direct statements naming musical heroes, mentors, or inspirations")},
        {QStringLiteral("interviews with band members, former members, and producers"),
         QStringLiteral("album-by-album interviews and liner-note discussions"),
         QStringLiteral("interviews about songwriting, arrangement, production, or performance"),
         QStringLiteral("retrospectives about key albums and stylistic pivots")},
        {QStringLiteral("video interviews and documentary transcripts"),
         QStringLiteral("radio interviews and podcasts with transcripts"),
         QStringLiteral("international music press and musician-to-musician interviews")},
    };
    return angles;
}

QString objective(const QString &target, int passIndex, const QList<InfluenceEvidence> &savedRows,
                  bool clientContributes) {
    QStringList paragraphs;
    paragraphs << QStringLiteral("Research target: ") + target;
    // C++ gives a negative remainder for a negative index, so 3 is added and the remainder taken
    // again to stay within 0 to 2. Pass 4 gives 1, 4 and then 1; pass -1 gives -1, 2 and then 2.
    const QStringList &angles = searchAngles().at(((passIndex % 3) + 3) % 3);
    paragraphs << QStringLiteral("Search angles for this pass:\n- ") + angles.join(QStringLiteral("\n- "));
    if (!clientContributes) {
        QList<EvidenceDTO> dtos;
        dtos.reserve(savedRows.size());
        for (const InfluenceEvidence &row : savedRows)
            dtos.append(row.dto());
        QStringList candidates;
        for (const ScoredInfluence &influence : rankInfluences(dtos, 12))
            candidates << influence.artist;
        if (!candidates.isEmpty())
            paragraphs << QStringLiteral("Already known candidates (seek independent confirmation from NEW "
                                         "sources, plus any overlooked deeper roots): ") +
                              candidates.join(QStringLiteral(", "));
        QStringList urls;
        // The set tells whether a URL is already listed, while the list keeps the order of
        // savedRows. Several rows can cite one page, so 20 rows from 3 pages give 3 URLs; the cap
        // of 15 counts distinct URLs, not rows.
        QSet<QString> seen;
        for (const InfluenceEvidence &row : savedRows) {
            if (urls.size() == 15)
                break;
            if (!row.canonicalSourceURL.isEmpty() && !seen.contains(row.canonicalSourceURL)) {
                seen.insert(row.canonicalSourceURL);
                urls << row.canonicalSourceURL;
            }
        }
        if (!urls.isEmpty())
            paragraphs << QStringLiteral("Already used source URLs (prefer different publications/hosts): ") +
                              urls.join(QStringLiteral(", "));
    }
    paragraphs.removeAll(QString());
    return paragraphs.join(QStringLiteral("\n\n"));
}

// The subject work is added so that one speaker in one source can name the same influence for two
// albums and have both kept: works "Blue" and "Hejira" give keys ending in |blue and |hejira. A
// row without a subject work ends in a bare bar.
QString passDedupeKey(const InfluenceEvidence &row) {
    return row.dedupeKey() + QLatin1Char('|') + row.subjectWork.value_or(QString()).trimmed().toLower();
}

// Has to give the same text as the overload for saved rows, or save would take a stored statement
// for a new one. That is why the URL is made canonical and the artist trimmed, as makeRow does.
QString passDedupeKey(const QString &subject, const OmbrelPassResponse::RawEvidence &statement,
                      const OmbrelPassResponse::RawInfluence &influence) {
    // The stored row keeps its subject work trimmed, so the reply's side is trimmed too: a
    // padded work must not count as new on every run.
    return evidenceDedupeKey(subject, canonicalSourceURL(statement.sourceUrl.value_or(QString())),
                             influence.artist.value_or(QString()).trimmed(),
                             statement.speaker.value_or(QString())) +
           QLatin1Char('|') + influence.subjectWork.value_or(QString()).trimmed().toLower();
}

namespace {

// Relation types that save and otherWorkArtists accept, compared exactly, so "Admiration" with a
// capital is refused. favorite_only is accepted although the system prompt offers the model only
// the other four.
const QStringList &relationRawValues() {
    static const QStringList values = {
        QStringLiteral("explicit_influence"), QStringLiteral("formative_listening"),
        QStringLiteral("technique_model"), QStringLiteral("admiration"), QStringLiteral("favorite_only")};
    return values;
}

QString trimmed(const std::optional<QString> &text) {
    return text.value_or(QString()).trimmed();
}

// Builds one row per influence, so a statement naming three artists gives three rows that repeat
// its speaker, quote and source. It checks nothing itself: save has already tested the relation
// type, the source URL and the artist name.
InfluenceEvidence makeRow(const OmbrelPassResponse::RawEvidence &s, const OmbrelPassResponse::RawInfluence &i,
                          const SaveInputs &inputs) {
    InfluenceEvidence row;
    // The id is set before anything is stored, because save passes it to makeFindingOrigin to tie
    // the origin to its row.
    row.id = QUuid::createUuid();
    row.subjectArtist = inputs.subject;
    row.subjectArtistNormalized = normaliseName(inputs.subject);
    row.influencedArtist = trimmed(i.artist);
    row.influencedArtistNormalized = normaliseName(row.influencedArtist);
    row.artistWork = trimmedOrAbsent(i.artistWork);
    row.subjectWork = trimmedOrAbsent(i.subjectWork);
    row.subjectKind = inputs.subjectKind;
    row.relationTypeRaw = s.relationType.value_or(QString());
    row.speaker = trimmed(s.speaker);
    row.quote = trimmed(s.quote);
    row.context = i.curatorNote ? i.curatorNote->trimmed() : trimmed(s.context);
    row.sourceURL = trimmed(s.sourceUrl);
    row.canonicalSourceURL = canonicalSourceURL(s.sourceUrl.value_or(QString()));
    row.sourceHost = sourceHost(s.sourceUrl.value_or(QString()));
    row.sourceTitle = trimmed(s.sourceTitle);
    row.authors = s.authors;
    row.locator = s.locator;
    row.researchID = inputs.researchID;
    row.publisher = trimmed(s.publisher);
    row.publishedAt = trimmedOrAbsent(s.publishedAt);
    row.mediaType = s.mediaType.value_or(QStringLiteral("written"));
    // Anything but an exact direct_quote, a missing value included, is stored as a paraphrase, so
    // an unclear reply is not presented as someone's literal words.
    row.directness =
        s.directness == u"direct_quote" ? QStringLiteral("direct_quote") : QStringLiteral("clear_paraphrase");
    row.discoveredAt = Clock::now();
    return row;
}

// Whether an influence is about the researched work (always, when no work is researched).
bool namesTheWork(const OmbrelPassResponse::RawInfluence &influence, const SaveInputs &inputs) {
    // Both sides are lowercased, so "BLUE" matches a researched "Blue", while "Blue (Live)" does
    // not. An influence that names no work is refused as soon as a work is researched, which keeps
    // general artist influences out of a song or album result.
    return !inputs.subjectWork ||
           (influence.subjectWork && QString::localeAwareCompare(influence.subjectWork->toLower(),
                                                                 inputs.subjectWork->toLower()) == 0);
}

} // namespace

// Follows save's tests for relation type, source URL, empty name and the subject itself, then
// reverses the test on the work; a change to those filters in save belongs here too. An artist may
// also appear in save's result if another statement ties them to the researched work.
QSet<QString> otherWorkArtists(const QList<OmbrelPassResponse::RawEvidence> &statements,
                               const SaveInputs &inputs) {
    QSet<QString> artists;
    if (!inputs.subjectWork)
        return artists;
    const QString subjectKey = normaliseName(inputs.subject);
    for (const OmbrelPassResponse::RawEvidence &statement : statements) {
        if (!relationRawValues().contains(statement.relationType.value_or(QString())) ||
            !normalizedSourceURL(statement.sourceUrl))
            continue;
        for (const OmbrelPassResponse::RawInfluence &influence :
             statement.influences.value_or(QList<OmbrelPassResponse::RawInfluence>())) {
            const QString artistKey = normaliseName(trimmed(influence.artist));
            if (!artistKey.isEmpty() && artistKey != subjectKey && !namesTheWork(influence, inputs))
                artists.insert(artistKey);
        }
    }
    return artists;
}

Result<QList<SharedFinding>, QString> save(const QList<OmbrelPassResponse::RawEvidence> &statements,
                                           const SaveInputs &inputs,
                                           const QList<InfluenceEvidence> &savedRows,
                                           StoreContext &knowledge) {
    // Starts with the keys of stored rows and grows as influences are accepted, so it stops both a
    // repeat of an earlier pass and a repeat within this reply.
    QSet<QString> seen;
    for (const InfluenceEvidence &row : savedRows)
        seen.insert(passDedupeKey(row));
    const QString subjectKey = normaliseName(inputs.subject);
    const QString provider = aiProviderRawValue(inputs.configuration.provider);

    QList<InfluenceEvidence> rows;
    QList<SharedFinding> findings;
    for (const OmbrelPassResponse::RawEvidence &statement : statements) {
        // An unknown or missing relation type drops the whole statement with all its influences,
        // and so does a source URL that cannot be normalised.
        if (!relationRawValues().contains(statement.relationType.value_or(QString())))
            continue;
        if (!normalizedSourceURL(statement.sourceUrl))
            continue;
        for (const OmbrelPassResponse::RawInfluence &influence :
             statement.influences.value_or(QList<OmbrelPassResponse::RawInfluence>())) {
            const QString artist = trimmed(influence.artist);
            if (artist.isEmpty())
                continue;
            const QString artistKey = normaliseName(artist);
            if (artistKey.isEmpty() || artistKey == subjectKey)
                continue;
            if (!namesTheWork(influence, inputs))
                continue;
            const QString key = passDedupeKey(inputs.subject, statement, influence);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            InfluenceEvidence row = makeRow(statement, influence, inputs);
            // The finding is made before the row is moved into the list, since a moved-from row no
            // longer holds dependable values. Both lists grow together, and the staging loop
            // relies on rows and findings matching by index.
            findings.append(SharedFinding::fromEvidence(row, inputs.configuration.model, provider));
            rows.append(std::move(row));
        }
    }
    // Having nothing new is a success with an empty list, and the store is not touched.
    if (rows.isEmpty())
        return findings;

    // One transaction for the whole pass: rows and provenance are staged only now and either
    // all land or none stays behind for a later unrelated save to commit.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        knowledge.insert(rows.at(i));
        knowledge.insert(makeFindingOrigin(rows.at(i).id, findings.at(i), false));
    }
    StoreResult<void> saved = knowledge.save();
    if (!saved) {
        knowledge.discardChanges();
        return saved.error().message();
    }
    return findings;
}

} // namespace lirn::InfluencePass
