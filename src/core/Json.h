#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// JSON helpers shared by every boundary of the application.
//
// Dates cross every boundary as a number of seconds from 2001-01-01T00:00:00Z (the reference
// date). Formats that are ours are decoded strictly with JsonReader: a required field that is
// missing or of the wrong type fails the whole value, an optional field that is missing or null
// is absent, and an optional field of the wrong type fails. Model replies and other outside
// text are decoded tolerantly with the tolerant*() functions: every field is optional and a
// value of the wrong type reads as absent.
//
// Key order: QJsonObject keeps its keys sorted, so compactJson() of an object always writes
// keys in sorted order. Where a format needs its declared key order on output, build the text
// with OrderedJsonWriter instead.

namespace lirn {

/// 2001-01-01T00:00:00Z, the origin of every date number in JSON.
QDateTime jsonReferenceDate();
/// The instant the given number of seconds after the reference date (fractions kept to the ms);
/// invalid when the number is not finite or lies outside representableSeconds().
QDateTime dateFromReferenceSeconds(double seconds);
/// Whole milliseconds of a number of seconds, or none when it is not finite or its size exceeds
/// 8.64e12 s (100 million days, the range of dates that JSON's peers can represent too).
std::optional<qint64> representableMilliseconds(double seconds);
/// Seconds from the reference date to the given instant (negative before it).
double referenceSecondsFromDate(const QDateTime &date);

/// Compact JSON text (no pretty printing); object keys come out sorted (see above).
QByteArray compactJson(const QJsonObject &object);
QByteArray compactJson(const QJsonArray &array);
/// Compact JSON text of any single value, scalars included ("null" for an undefined value).
QByteArray compactJson(const QJsonValue &value);

/// Parses text that must be one JSON object; on failure returns nothing and sets *error.
std::optional<QJsonObject> parseJsonObject(const QByteArray &text, QString *error = nullptr);
/// Parses text that must be one JSON array; on failure returns nothing and sets *error.
std::optional<QJsonArray> parseJsonArray(const QByteArray &text, QString *error = nullptr);

/// Cuts a language model's reply to its outermost JSON object: the trimmed text from its first
/// "{" through its last "}". Nothing is parsed or balanced; when there is no such pair (no
/// brace, or the last "}" comes before the first "{") the trimmed text comes back unchanged,
/// so that decoding it fails.
QString cutToOutermostJsonObject(const QString &text);

/// Strict reader over one JSON object. Every getter that fails records an error (only the first
/// is kept, with the key path) and returns a default; check ok() once after reading all fields.
///
///     JsonReader r(obj);
///     Foo foo{r.requireString(u"name"), r.optionalDouble(u"score")};
///     if (!r.ok()) return std::nullopt; // r.error() says which field and why
class JsonReader {
public:
    /// path names the object in error texts (e.g. "items[2]"); empty for the top level.
    explicit JsonReader(const QJsonObject &object, const QString &path = {});

    const QJsonObject &object() const { return m_object; }
    bool contains(QStringView key) const;
    /// True when the key is missing or holds null.
    bool isAbsent(QStringView key) const;

    QString requireString(QStringView key);
    double requireDouble(QStringView key);
    /// A number without fraction that fits in 64 bits.
    qint64 requireInt(QStringView key);
    bool requireBool(QStringView key);
    QJsonArray requireArray(QStringView key);
    QJsonObject requireObject(QStringView key);
    /// An array whose every element is a string.
    QStringList requireStringArray(QStringView key);
    /// A number of seconds from the reference date.
    QDateTime requireDate(QStringView key);

    std::optional<QString> optionalString(QStringView key);
    std::optional<double> optionalDouble(QStringView key);
    std::optional<qint64> optionalInt(QStringView key);
    std::optional<bool> optionalBool(QStringView key);
    std::optional<QJsonArray> optionalArray(QStringView key);
    std::optional<QJsonObject> optionalObject(QStringView key);
    std::optional<QStringList> optionalStringArray(QStringView key);
    std::optional<QDateTime> optionalDate(QStringView key);

    /// Records a failure found by the caller (e.g. an unknown enumeration value); keeps the first.
    void fail(const QString &message);
    /// Records a failure about one field.
    void failField(QStringView key, const QString &message);
    /// Takes over the first error of a nested reader (e.g. one built for a sub-object).
    void merge(const JsonReader &nested);
    /// A path for a nested reader: this path plus ".key" or "key[index]".
    QString childPath(QStringView key, int index = -1) const;

    bool ok() const { return m_error.isEmpty(); }
    /// The first error, e.g. "items[2].name: missing"; empty when ok().
    QString error() const { return m_error; }

private:
    QJsonValue required(QStringView key, QJsonValue::Type type, const char *typeName);
    std::optional<QJsonValue> optional(QStringView key, QJsonValue::Type type, const char *typeName);

    QJsonObject m_object;
    QString m_path;
    QString m_error;
};

// Tolerant getters: missing, null or a wrong type all read as absent.
std::optional<QString> tolerantString(const QJsonObject &object, QStringView key);
std::optional<double> tolerantDouble(const QJsonObject &object, QStringView key);
/// A number without fraction, within 64 bits.
std::optional<qint64> tolerantInt(const QJsonObject &object, QStringView key);
std::optional<bool> tolerantBool(const QJsonObject &object, QStringView key);
std::optional<QJsonArray> tolerantArray(const QJsonObject &object, QStringView key);
std::optional<QJsonObject> tolerantObject(const QJsonObject &object, QStringView key);
/// The string elements of an array (other elements skipped); absent when not an array.
std::optional<QStringList> tolerantStringArray(const QJsonObject &object, QStringView key);
/// An array of strings only; absent when not an array or when any element is not a string
/// (such a list reads as missing as a whole, never as its strings).
std::optional<QStringList> tolerantPureStringArray(const QJsonObject &object, QStringView key);
/// The object elements of an array (other elements skipped); empty when not an array.
QList<QJsonObject> tolerantObjectArray(const QJsonObject &object, QStringView key);

// Writing helpers that leave a field out when it is absent.
void putOptional(QJsonObject &object, const QString &key, const std::optional<QString> &value);
void putOptional(QJsonObject &object, const QString &key, const std::optional<double> &value);
void putOptional(QJsonObject &object, const QString &key, const std::optional<qint64> &value);
void putOptional(QJsonObject &object, const QString &key, const std::optional<int> &value);
void putOptional(QJsonObject &object, const QString &key, const std::optional<bool> &value);
void putOptional(QJsonObject &object, const QString &key, const std::optional<QStringList> &value);
void putOptional(QJsonObject &object, const QString &key, const std::optional<QJsonValue> &value);
/// Writes the date as seconds from the reference date.
void putOptional(QJsonObject &object, const QString &key, const std::optional<QDateTime> &value);
/// Writes the date as seconds from the reference date.
void putDate(QJsonObject &object, const QString &key, const QDateTime &value);

/// Builds one JSON object's text with its keys in the order they are added (QJsonObject would
/// sort them). Nested ordered values are added as ready-made JSON text with addRaw().
class OrderedJsonWriter {
public:
    OrderedJsonWriter &add(const QString &key, const QJsonValue &value);
    /// Adds the date as seconds from the reference date.
    OrderedJsonWriter &addDate(const QString &key, const QDateTime &value);
    /// Adds already encoded JSON text (an OrderedJsonWriter's toJson(), jsonArrayOfRaw(), ...).
    OrderedJsonWriter &addRaw(const QString &key, const QByteArray &json);
    /// Leaves the key out when the value is absent.
    template <typename T> OrderedJsonWriter &addOptional(const QString &key, const std::optional<T> &value) {
        if (value)
            addValue(key, *value);
        return *this;
    }

    /// The compact object text, e.g. {"b":1,"a":"x"}.
    QByteArray toJson() const;

private:
    void addValue(const QString &key, const QDateTime &value) { addDate(key, value); }
    void addValue(const QString &key, const QStringList &value) {
        add(key, QJsonArray::fromStringList(value));
    }
    template <typename T> void addValue(const QString &key, const T &value) { add(key, QJsonValue(value)); }

    std::vector<std::pair<QString, QByteArray>> m_fields;
};

/// A compact JSON array text from already encoded elements.
QByteArray jsonArrayOfRaw(const QList<QByteArray> &elements);

// Codecs for record types that read themselves with `static std::optional<T> fromJson(const
// QJsonObject &)` and write themselves with `QByteArray toJson() const`.

/// A JSON array text of each value's own toJson() text, in order.
template <typename T> QByteArray jsonArrayOf(const QList<T> &values) {
    QList<QByteArray> elements;
    elements.reserve(values.size());
    for (const T &value : values)
        elements.append(value.toJson());
    return jsonArrayOfRaw(elements);
}

/// Parses text that must be one JSON object and reads it with T::fromJson.
template <typename T> std::optional<T> decodeJsonObject(const QByteArray &json) {
    const std::optional<QJsonObject> object = parseJsonObject(json);
    if (!object)
        return std::nullopt;
    return T::fromJson(*object);
}

/// Reads every element with T::fromJson; an element that is not an object or does not read
/// fails the whole list.
template <typename T> std::optional<QList<T>> decodeJsonObjects(const QJsonArray &array) {
    QList<T> values;
    values.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return std::nullopt;
        std::optional<T> value = T::fromJson(element.toObject());
        if (!value)
            return std::nullopt;
        values.append(std::move(*value));
    }
    return values;
}

/// Parses text that must be one JSON array and reads it with decodeJsonObjects().
template <typename T> std::optional<QList<T>> decodeJsonObjects(const QByteArray &json) {
    const std::optional<QJsonArray> array = parseJsonArray(json);
    if (!array)
        return std::nullopt;
    return decodeJsonObjects<T>(*array);
}

} // namespace lirn
