/*
 * Turns the raw JSON of a model's reply into the typed response structs, or into a failure that
 * says what was wrong. Each decode() parses the bytes with topObject(), then reads the fields
 * through a Reader, which opens a nested Reader for each object in a list. A Reader keeps its
 * first error, so fields are read in a row without checks and ok() is tested once at the end.
 * Nested errors travel outwards through finish() and list() to the top Reader, and mistyped()
 * turns them into the returned failure. A struct filled halfway is dropped on failure.
 */
#include "research/ResearchReplies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <functional>

namespace lirn {

namespace {

/// Reads one object's fields; the first mistyped field marks the reader failed with its key.
class Reader {
public:
    // The path is put before the key in messages. It is empty at the top and ends in a dot when
    // nested: with "findings." a bad title is reported as “findings.title”. It does not hold the
    // element's position.
    explicit Reader(const QJsonObject &object, QString path) : m_object(object), m_path(std::move(path)) {}

    // The empty message is the success state, so whatever marks a failure must store a text that
    // is not empty.
    bool ok() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }

    // A missing key or null leaves out untouched, while an empty string counts as present. Any
    // other type is an error; numbers are not converted to text.
    void text(const char *key, std::optional<QString> &out) {
        const QJsonValue v = value(key);
        if (v.isUndefined() || v.isNull())
            return;
        if (!v.isString())
            return fail(key, QStringLiteral("a text"));
        out = v.toString();
    }
    // Reads through text(), then refuses what that lets pass as absent. An empty string still
    // satisfies it.
    void requiredText(const char *key, QString &out) {
        std::optional<QString> read;
        text(key, read);
        // With ok() false the error is already recorded, so an absent value adds nothing to it.
        if (ok() && !read)
            return fail(key, QStringLiteral("a text"));
        out = read.value_or(QString());
    }
    // The callback leaves its error argument alone, so list() reports a bad element by its
    // position.
    void texts(const char *key, std::optional<QStringList> &out) {
        list<QString>(key, out, [](const QJsonValue &v, QString &s, QString &) {
            if (!v.isString())
                return false;
            s = v.toString();
            return true;
        });
    }
    // Accepts 3 and 3.0, but neither 3.5 nor the string "3"; wholeNumber() decides.
    void integer(const char *key, std::optional<int> &out) {
        const QJsonValue v = value(key);
        if (v.isUndefined() || v.isNull())
            return;
        int read = 0;
        if (!wholeNumber(v, read))
            return fail(key, QStringLiteral("a whole number"));
        out = read;
    }
    // Any JSON number passes; no range is checked here.
    void number(const char *key, std::optional<double> &out) {
        const QJsonValue v = value(key);
        if (v.isUndefined() || v.isNull())
            return;
        if (!v.isDouble())
            return fail(key, QStringLiteral("a number"));
        out = v.toDouble();
    }
    // A value that is no object and an object that fromJson() refuses give the same message, so
    // the cause inside the reference is not reported.
    void reference(const char *key, std::optional<ResearchReference> &out) {
        const QJsonValue v = value(key);
        if (v.isUndefined() || v.isNull())
            return;
        std::optional<ResearchReference> r =
            v.isObject() ? ResearchReference::fromJson(v.toObject()) : std::nullopt;
        if (!r)
            return fail(key, QStringLiteral("a reference"));
        out = r;
    }
    // Unlike a missing key, one unreadable element fails the list and with it the reply.
    void references(const char *key, std::optional<QList<ResearchReference>> &out) {
        list<ResearchReference>(key, out, [](const QJsonValue &v, ResearchReference &r, QString &) {
            std::optional<ResearchReference> read =
                v.isObject() ? ResearchReference::fromJson(v.toObject()) : std::nullopt;
            if (read)
                r = *read;
            return read.has_value();
        });
    }
    // Works as references() does, with the participant's own fromJson() judging each element.
    void participants(const char *key, std::optional<QList<ResearchParticipant>> &out) {
        list<ResearchParticipant>(key, out, [](const QJsonValue &v, ResearchParticipant &p, QString &) {
            std::optional<ResearchParticipant> read =
                v.isObject() ? ResearchParticipant::fromJson(v.toObject()) : std::nullopt;
            if (read)
                p = *read;
            return read.has_value();
        });
    }
    /// A list of records, each decoded from an object by `decode` (which may report its own error).
    template <typename T>
    void records(const char *key, std::optional<QList<T>> &out,
                 const std::function<bool(const QJsonObject &, T &, QString &, const QString &)> &decode) {
        // Built once for the list and handed to decode, which adds the dot and uses it as the
        // prefix of the nested Reader. The lambda may capture it by reference because list() calls
        // it before this method returns.
        const QString path = m_path + QLatin1String(key);
        list<T>(key, out, [&](const QJsonValue &v, T &record, QString &error) {
            // The error stays empty here, so list() names the element's position; a failure inside
            // decode brings its own, more exact message.
            if (!v.isObject())
                return false;
            return decode(v.toObject(), record, error, path);
        });
    }
    // The key must be there and not null, but an empty list is accepted, so the caller may get no
    // numbers at all.
    void requiredIntegers(const char *key, QList<int> &out) {
        std::optional<QList<int>> read;
        list<int>(key, read, [](const QJsonValue &v, int &n, QString &) { return wholeNumber(v, n); });
        if (ok() && !read)
            return fail(key, QStringLiteral("a list of whole numbers"));
        out = read.value_or(QList<int>());
    }

private:
    // A missing key gives an undefined value rather than null, which is why the readers test for
    // both.
    QJsonValue value(const char *key) const { return m_object.value(QLatin1String(key)); }

    // JSON numbers arrive as doubles, so being whole has to be tested: 2.0 gives 2, while 2.5 is
    // refused.
    static bool wholeNumber(const QJsonValue &v, int &out) {
        if (!v.isDouble())
            return false;
        const double d = v.toDouble();
        // The range must be checked before the cast, since converting a double outside int's range
        // is undefined behaviour. 3000000000 is whole but is refused here.
        if (std::floor(d) != d || d < double(INT_MIN) || d > double(INT_MAX))
            return false;
        out = int(d);
        return true;
    }

    // The shared loop behind all list fields. It converts each element through the callback, stops
    // at the first bad one, and does nothing once the reader has failed.
    template <typename T, typename F> void list(const char *key, std::optional<QList<T>> &out, F element) {
        if (!ok())
            return;
        const QJsonValue v = value(key);
        if (v.isUndefined() || v.isNull())
            return;
        if (!v.isArray())
            return fail(key, QStringLiteral("a list"));
        QList<T> result;
        const QJsonArray array = v.toArray();
        result.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            T item{};
            QString inner;
            // The callback's own message wins if it left one. Otherwise the position is reported,
            // counted from zero: indices of [0, "a"] in a finding gives 'element 1 of
            // “findings.indices” is not valid'. Writing m_error directly cannot hide an earlier
            // error, because ok() held on entry.
            if (!element(array.at(i), item, inner)) {
                m_error = inner.isEmpty() ? QStringLiteral("element %1 of “%2%3” is not valid")
                                                .arg(i)
                                                .arg(m_path, QLatin1String(key))
                                          : inner;
                return;
            }
            result.append(std::move(item));
        }
        // Assigned after the last element has passed, so a failed list leaves out as it was. An
        // empty JSON array gives a present but empty list, distinct from an absent one.
        out = std::move(result);
    }

    // The first failure is kept and later ones are dropped. First means in the order the code
    // reads the fields, not the order of the JSON text.
    void fail(const char *key, const QString &expected) {
        if (ok())
            m_error = QStringLiteral("“%1%2” is not %3").arg(m_path, QLatin1String(key), expected);
    }

    // Held by value, so a Reader may be built from a temporary such as v.toObject(); Qt shares the
    // data, which keeps the copy cheap.
    QJsonObject m_object;
    QString m_path;
    QString m_error;
};

// Separates text that does not parse, which carries the parser's message, from valid JSON of
// another shape, such as a top-level array, which carries none.
Result<QJsonObject, ResearchReplyFailure> topObject(const QByteArray &json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return ResearchReplyFailure{ResearchReplyError::notJSON, error.errorString()};
    if (!document.isObject())
        return ResearchReplyFailure{ResearchReplyError::notAnObject, QString()};
    return document.object();
}

// Meant for a reader that has failed; with one still ok the message would be empty.
ResearchReplyFailure mistyped(const Reader &reader) {
    return ResearchReplyFailure{ResearchReplyError::mistypedField, reader.error()};
}

// Ends a nested Reader: its message goes into the error that list() looks at, and the result tells
// list() whether to go on.
bool finish(const Reader &reader, QString &error) {
    if (!reader.ok())
        error = reader.error();
    return reader.ok();
}

} // namespace

// Both parts are optional, so a reply with an essay and no findings decodes, and so does an empty
// object. Within a finding, though, indices, label and detail must be present.
Result<ResearchReport, ResearchReplyFailure> ResearchReport::decode(const QByteArray &json) {
    Result<QJsonObject, ResearchReplyFailure> top = topObject(json);
    if (!top)
        return top.error();
    ResearchReport report;
    Reader reader(top.value(), QString());
    reader.records<ResearchFinding>(
        "findings", report.findings,
        [](const QJsonObject &o, ResearchFinding &f, QString &error, const QString &path) {
            Reader r(o, path + QLatin1Char('.'));
            r.text("title", f.title);
            r.text("artist", f.artist);
            r.text("kind", f.kind);
            // The numbers are checked for being whole and within int, not against the number of
            // cards.
            r.requiredIntegers("indices", f.indices);
            r.requiredText("label", f.label);
            r.requiredText("detail", f.detail);
            r.text("listen", f.listen);
            r.references("references", f.references);
            r.participants("participants", f.participants);
            r.text("relationType", f.relationType);
            r.text("url", f.url);
            r.text("publisher", f.publisher);
            r.text("firstWork", f.firstWork);
            r.text("secondWork", f.secondWork);
            return finish(r, error);
        });
    // Runs even if the findings failed; the earlier error stays, since fail() does not replace it.
    reader.text("essay", report.essay);
    if (!reader.ok())
        return mistyped(reader);
    return report;
}

// Two levels of lists, evidence and the influences inside it, each with its own Reader. No field
// is required, so an evidence entry with nothing in it still decodes.
Result<OmbrelPassResponse, ResearchReplyFailure> OmbrelPassResponse::decode(const QByteArray &json) {
    Result<QJsonObject, ResearchReplyFailure> top = topObject(json);
    if (!top)
        return top.error();
    OmbrelPassResponse response;
    Reader reader(top.value(), QString());
    reader.records<RawEvidence>(
        "evidence", response.evidence,
        [](const QJsonObject &o, RawEvidence &e, QString &error, const QString &path) {
            Reader r(o, path + QLatin1Char('.'));
            r.texts("authors", e.authors);
            r.text("locator", e.locator);
            // The inner path grows from the outer one. A number as artist is reported as
            // “evidence.influences.artist”: finish() hands the text to r, whose own finish() hands
            // it on to the top reader.
            r.records<RawInfluence>(
                "influences", e.influences,
                [](const QJsonObject &io, RawInfluence &i, QString &innerError, const QString &innerPath) {
                    Reader ir(io, innerPath + QLatin1Char('.'));
                    ir.text("artist", i.artist);
                    ir.text("artistWork", i.artistWork);
                    ir.text("subjectWork", i.subjectWork);
                    ir.text("curatorNote", i.curatorNote);
                    return finish(ir, innerError);
                });
            r.text("relationType", e.relationType);
            r.text("speaker", e.speaker);
            r.text("quote", e.quote);
            r.text("context", e.context);
            r.text("sourceUrl", e.sourceUrl);
            r.text("sourceTitle", e.sourceTitle);
            r.text("publisher", e.publisher);
            r.text("publishedAt", e.publishedAt);
            r.text("mediaType", e.mediaType);
            r.text("directness", e.directness);
            return finish(r, error);
        });
    // By now an error from either level has reached this reader, so one test covers the whole
    // reply.
    if (!reader.ok())
        return mistyped(reader);
    return response;
}

// Nothing is required at either level: an empty object succeeds with all fields absent, so success
// alone does not mean there is a path.
Result<LineageBridgeResponse, ResearchReplyFailure> LineageBridgeResponse::decode(const QByteArray &json) {
    Result<QJsonObject, ResearchReplyFailure> top = topObject(json);
    if (!top)
        return top.error();
    LineageBridgeResponse response;
    Reader reader(top.value(), QString());
    reader.reference("finalEvidence", response.finalEvidence);
    reader.records<Step>("steps", response.steps,
                         [](const QJsonObject &o, Step &s, QString &error, const QString &path) {
                             Reader r(o, path + QLatin1Char('.'));
                             r.text("kind", s.kind);
                             r.text("title", s.title);
                             r.text("artist", s.artist);
                             r.text("curatorNote", s.curatorNote);
                             r.text("edgeLabel", s.edgeLabel);
                             r.participants("participants", s.participants);
                             r.text("relationType", s.relationType);
                             // A single object rather than a list; if it is present but
                             // unreadable, the step fails and the whole reply with it.
                             r.reference("evidence", s.evidence);
                             return finish(r, error);
                         });
    reader.text("finalEdgeLabel", response.finalEdgeLabel);
    reader.text("finalCuratorNote", response.finalCuratorNote);
    if (!reader.ok())
        return mistyped(reader);
    return response;
}

// Reads three separate lists and compares none of them with another: a zoneTitle that matches no
// zone decodes just as well.
Result<CurateBoardResponse, ResearchReplyFailure> CurateBoardResponse::decode(const QByteArray &json) {
    Result<QJsonObject, ResearchReplyFailure> top = topObject(json);
    if (!top)
        return top.error();
    CurateBoardResponse response;
    Reader reader(top.value(), QString());
    reader.records<Zone>("zones", response.zones,
                         [](const QJsonObject &o, Zone &z, QString &error, const QString &path) {
                             Reader r(o, path + QLatin1Char('.'));
                             r.text("title", z.title);
                             r.text("subtitle", z.subtitle);
                             return finish(r, error);
                         });
    reader.records<Item>("items", response.items,
                         [](const QJsonObject &o, Item &i, QString &error, const QString &path) {
                             Reader r(o, path + QLatin1Char('.'));
                             r.references("references", i.references);
                             r.text("kind", i.kind);
                             r.text("title", i.title);
                             r.text("artist", i.artist);
                             r.text("zoneTitle", i.zoneTitle);
                             r.text("curatorNote", i.curatorNote);
                             // The coordinates are optional and taken as they come, negative or
                             // fractional.
                             r.number("x", i.x);
                             r.number("y", i.y);
                             return finish(r, error);
                         });
    reader.records<Edge>("edges", response.edges,
                         [](const QJsonObject &o, Edge &e, QString &error, const QString &path) {
                             Reader r(o, path + QLatin1Char('.'));
                             r.references("references", e.references);
                             r.participants("participants", e.participants);
                             r.text("relationType", e.relationType);
                             // The positions are optional whole numbers and are not compared with
                             // the length of items, so -1 or 99 decodes too.
                             r.integer("fromIndex", e.fromIndex);
                             r.integer("toIndex", e.toIndex);
                             r.text("label", e.label);
                             r.text("curatorNote", e.curatorNote);
                             return finish(r, error);
                         });
    // Reading zones, items and edges in that order means that, with mistakes in several lists, the
    // earliest of these is the one reported.
    if (!reader.ok())
        return mistyped(reader);
    return response;
}

} // namespace lirn
