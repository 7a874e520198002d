/*
 * Reads and writes JSON on top of Qt's JSON classes, with a strict and a tolerant way to read an
 * object. The strict reader hands back an empty value for a bad field and keeps the first error
 * with its path, so a caller can read a whole object and look at the error once at the end. The
 * tolerant getters report nothing and turn a wrong type into none or an empty list. Dates travel
 * as seconds from a fixed reference moment in both directions. The ordered writer encodes each
 * value when it is added and joins the pieces at the end.
 */
#include "core/Json.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace lirn {

namespace {

constexpr double kInt64Limit = 9223372036854775808.0; // 2^63

// A whole number passes however it was written, so 3.0 reads as 3, while 3.5 gives none instead of
// being rounded.
std::optional<qint64> integralValue(const QJsonValue &value) {
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // The upper bound is exclusive and the lower one inclusive because qint64 holds -2^63 but not
    // 2^63. These checks also keep the cast below defined.
    if (!std::isfinite(d) || std::floor(d) != d || d >= kInt64Limit || d < -kInt64Limit)
        return std::nullopt;
    // toInteger() keeps the exact value of integers parsed from text beyond 2^53.
    return value.toInteger(qint64(d));
}

const char *typeName(QJsonValue::Type type) {
    switch (type) {
    case QJsonValue::Null:
        return "null";
    case QJsonValue::Bool:
        return "a bool";
    case QJsonValue::Double:
        return "a number";
    case QJsonValue::String:
        return "a string";
    case QJsonValue::Array:
        return "an array";
    case QJsonValue::Object:
        return "an object";
    case QJsonValue::Undefined:
        break;
    }
    // Both callers deal with an undefined value before asking for its name, so their messages name
    // a real type.
    return "missing";
}

// All or nothing: one element that is not a string gives none. An empty array gives an empty list,
// which is not the same as none.
std::optional<QStringList> stringsOf(const QJsonArray &array) {
    QStringList out;
    out.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isString())
            return std::nullopt;
        out << element.toString();
    }
    return out;
}

} // namespace

// Fixed in UTC, so a stored number means the same moment in whatever time zone the program runs.
// Earlier dates are negative numbers.
QDateTime jsonReferenceDate() {
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

std::optional<qint64> representableMilliseconds(double seconds) {
    // Bounded before rounding: llround of a number beyond qint64 is undefined.
    constexpr double limit = 8.64e12;
    // At the limit the product is 8.64e15 milliseconds, well inside qint64. NaN and infinities are
    // refused here too. Finer parts are rounded: 0.0006 seconds becomes 1 millisecond and 0.0004
    // becomes 0.
    if (!std::isfinite(seconds) || std::fabs(seconds) > limit)
        return std::nullopt;
    return qint64(std::llround(seconds * 1000.0));
}

// An out-of-range number comes back as an invalid QDateTime, which the strict date getters test
// for to report the field.
QDateTime dateFromReferenceSeconds(double seconds) {
    const std::optional<qint64> milliseconds = representableMilliseconds(seconds);
    if (!milliseconds)
        return QDateTime();
    return jsonReferenceDate().addMSecs(*milliseconds);
}

// Keeps milliseconds as the fraction: 1500 ms after the reference is 1.5. For an invalid date
// msecsTo() gives 0, so the result is 0 as well.
double referenceSecondsFromDate(const QDateTime &date) {
    return double(jsonReferenceDate().msecsTo(date)) / 1000.0;
}

QByteArray compactJson(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray compactJson(const QJsonArray &array) {
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QByteArray compactJson(const QJsonValue &value) {
    if (value.isObject())
        return compactJson(value.toObject());
    if (value.isArray())
        return compactJson(value.toArray());
    // Undefined has no JSON form; writing null keeps the text valid where a value must follow a
    // key.
    if (value.isUndefined())
        return QByteArrayLiteral("null");
    // A document holds only objects and arrays: encode the scalar inside one and cut it out.
    const QByteArray wrapped = compactJson(QJsonArray{value});
    // The number 5 is encoded as [5], and dropping the first and last byte leaves 5. This relies
    // on the compact form, which puts no spaces inside the brackets.
    return wrapped.mid(1, wrapped.size() - 2);
}

// error may be null. It is written only on failure, so after a success it still holds whatever the
// caller had in it.
std::optional<QJsonObject> parseJsonObject(const QByteArray &text, QString *error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    // Tested before the document's kind: a failed parse leaves a null document, which would
    // otherwise be reported as "not a JSON object" and lose the parser's own reason.
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = parseError.errorString();
        return std::nullopt;
    }
    if (!document.isObject()) {
        if (error)
            *error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    return document.object();
}

// Follows the same rules as parseJsonObject(), so a valid document with an object at the top is a
// failure here.
std::optional<QJsonArray> parseJsonArray(const QByteArray &text, QString *error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = parseError.errorString();
        return std::nullopt;
    }
    if (!document.isArray()) {
        if (error)
            *error = QStringLiteral("not a JSON array");
        return std::nullopt;
    }
    return document.array();
}

// Drops whatever surrounds the braces: text such as "Result: {"a":1} done" becomes {"a":1}. Braces
// are not matched up, so two objects in a row stay one span with the text between them, and it is
// left to the parser to refuse that.
QString cutToOutermostJsonObject(const QString &text) {
    const QString trimmed = text.trimmed();
    const qsizetype first = trimmed.indexOf(QLatin1Char('{'));
    const qsizetype last = trimmed.lastIndexOf(QLatin1Char('}'));
    // With no braces, or only a closing one before an opening one, the trimmed text is returned
    // whole so that a parser can still say what is wrong with it.
    if (first < 0 || last < 0 || last < first)
        return trimmed;
    return trimmed.mid(first, last - first + 1);
}

// --- JsonReader ---

JsonReader::JsonReader(const QJsonObject &object, const QString &path) : m_object(object), m_path(path) {}

bool JsonReader::contains(QStringView key) const {
    return m_object.contains(key);
}

// Unlike contains(), this counts a field holding null as absent, as the optional getters do.
bool JsonReader::isAbsent(QStringView key) const {
    const QJsonValue value = m_object.value(key);
    return value.isUndefined() || value.isNull();
}

// The first error stays, since later ones may only follow from it.
void JsonReader::fail(const QString &message) {
    if (!m_error.isEmpty())
        return;
    m_error = m_path.isEmpty() ? message : m_path + QStringLiteral(": ") + message;
}

void JsonReader::failField(QStringView key, const QString &message) {
    if (!m_error.isEmpty())
        return;
    // With path "board" and key "title" the message reads "board.title: missing".
    m_error = childPath(key) + QStringLiteral(": ") + message;
}

// The nested message is taken as it stands, because it already begins with the nested reader's own
// path. An error already held here wins.
void JsonReader::merge(const JsonReader &nested) {
    if (m_error.isEmpty() && !nested.ok())
        m_error = nested.error();
}

// Path "board", key "cards" and index 2 give "board.cards[2]". A negative index leaves the
// brackets out, and an empty path leaves out the leading dot.
QString JsonReader::childPath(QStringView key, int index) const {
    QString path = m_path;
    if (!path.isEmpty())
        path += QLatin1Char('.');
    path += key;
    if (index >= 0)
        path += QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
    return path;
}

// name is only the wording for the message; type decides. A field holding null is a wrong type
// here, not a missing one.
QJsonValue JsonReader::required(QStringView key, QJsonValue::Type type, const char *name) {
    const QJsonValue value = m_object.value(key);
    if (value.type() == type)
        return value;
    if (value.isUndefined())
        failField(key, QStringLiteral("missing"));
    else
        failField(key, QStringLiteral("expected %1, found %2")
                           .arg(QLatin1String(name), QLatin1String(typeName(value.type()))));
    // A null value converts to an empty string, 0, false or an empty container, so the getters
    // below need no failure branch of their own unless they check further.
    return QJsonValue();
}

// None has two meanings: absent or null, which is no error, and a wrong type, which is recorded.
// Callers that must tell them apart have to look at the error.
std::optional<QJsonValue> JsonReader::optional(QStringView key, QJsonValue::Type type, const char *name) {
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.type() == type)
        return value;
    failField(key, QStringLiteral("expected %1, found %2")
                       .arg(QLatin1String(name), QLatin1String(typeName(value.type()))));
    return std::nullopt;
}

QString JsonReader::requireString(QStringView key) {
    return required(key, QJsonValue::String, "a string").toString();
}

double JsonReader::requireDouble(QStringView key) {
    return required(key, QJsonValue::Double, "a number").toDouble();
}

qint64 JsonReader::requireInt(QStringView key) {
    const QJsonValue value = required(key, QJsonValue::Double, "an integer");
    // required() has already recorded the failure and returned null, so there is nothing left to
    // convert.
    if (!value.isDouble())
        return 0;
    if (const auto integral = integralValue(value))
        return *integral;
    // The field is a number but has a fraction or does not fit qint64.
    failField(key, QStringLiteral("expected an integer"));
    return 0;
}

bool JsonReader::requireBool(QStringView key) {
    return required(key, QJsonValue::Bool, "a bool").toBool();
}

QJsonArray JsonReader::requireArray(QStringView key) {
    return required(key, QJsonValue::Array, "an array").toArray();
}

QJsonObject JsonReader::requireObject(QStringView key) {
    return required(key, QJsonValue::Object, "an object").toObject();
}

QStringList JsonReader::requireStringArray(QStringView key) {
    const QJsonValue value = required(key, QJsonValue::Array, "an array of strings");
    if (!value.isArray())
        return {};
    // required() checked only that this is an array; the elements are checked here.
    if (auto strings = stringsOf(value.toArray()))
        return *strings;
    failField(key, QStringLiteral("expected an array of strings"));
    return {};
}

QDateTime JsonReader::requireDate(QStringView key) {
    const QJsonValue value = required(key, QJsonValue::Double, "a date number");
    if (!value.isDouble())
        return QDateTime();
    const QDateTime date = dateFromReferenceSeconds(value.toDouble());
    // A number of the right type can still lie beyond the range a date accepts.
    if (!date.isValid())
        failField(key, QStringLiteral("expected a date number"));
    return date;
}

std::optional<QString> JsonReader::optionalString(QStringView key) {
    if (auto value = optional(key, QJsonValue::String, "a string"))
        return value->toString();
    return std::nullopt;
}

std::optional<double> JsonReader::optionalDouble(QStringView key) {
    if (auto value = optional(key, QJsonValue::Double, "a number"))
        return value->toDouble();
    return std::nullopt;
}

// An absent field gives none quietly; 2.5 gives none and an error.
std::optional<qint64> JsonReader::optionalInt(QStringView key) {
    const auto value = optional(key, QJsonValue::Double, "an integer");
    if (!value)
        return std::nullopt;
    if (const auto integral = integralValue(*value))
        return integral;
    failField(key, QStringLiteral("expected an integer"));
    return std::nullopt;
}

std::optional<bool> JsonReader::optionalBool(QStringView key) {
    if (auto value = optional(key, QJsonValue::Bool, "a bool"))
        return value->toBool();
    return std::nullopt;
}

std::optional<QJsonArray> JsonReader::optionalArray(QStringView key) {
    if (auto value = optional(key, QJsonValue::Array, "an array"))
        return value->toArray();
    return std::nullopt;
}

std::optional<QJsonObject> JsonReader::optionalObject(QStringView key) {
    if (auto value = optional(key, QJsonValue::Object, "an object"))
        return value->toObject();
    return std::nullopt;
}

// An empty array gives an empty list, so callers can tell it from an absent field.
std::optional<QStringList> JsonReader::optionalStringArray(QStringView key) {
    const auto value = optional(key, QJsonValue::Array, "an array of strings");
    if (!value)
        return std::nullopt;
    if (auto strings = stringsOf(value->toArray()))
        return strings;
    failField(key, QStringLiteral("expected an array of strings"));
    return std::nullopt;
}

std::optional<QDateTime> JsonReader::optionalDate(QStringView key) {
    const auto value = optional(key, QJsonValue::Double, "a date number");
    if (!value)
        return std::nullopt;
    const QDateTime date = dateFromReferenceSeconds(value->toDouble());
    // Returns none here, not the invalid date, so a date that is present is a valid one.
    if (!date.isValid()) {
        failField(key, QStringLiteral("expected a date number"));
        return std::nullopt;
    }
    return date;
}

// --- tolerant getters ---

std::optional<QString> tolerantString(const QJsonObject &object, QStringView key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<double> tolerantDouble(const QJsonObject &object, QStringView key) {
    const QJsonValue value = object.value(key);
    return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

std::optional<qint64> tolerantInt(const QJsonObject &object, QStringView key) {
    // integralValue() tests the type itself, so a missing key, a string and 2.5 all give none.
    return integralValue(object.value(key));
}

std::optional<bool> tolerantBool(const QJsonObject &object, QStringView key) {
    const QJsonValue value = object.value(key);
    return value.isBool() ? std::optional<bool>(value.toBool()) : std::nullopt;
}

std::optional<QJsonArray> tolerantArray(const QJsonObject &object, QStringView key) {
    const QJsonValue value = object.value(key);
    return value.isArray() ? std::optional<QJsonArray>(value.toArray()) : std::nullopt;
}

std::optional<QJsonObject> tolerantObject(const QJsonObject &object, QStringView key) {
    const QJsonValue value = object.value(key);
    return value.isObject() ? std::optional<QJsonObject>(value.toObject()) : std::nullopt;
}

// Skips elements that are not strings: ["a", 1, "b"] gives "a" and "b". Only a missing or
// non-array field gives none.
std::optional<QStringList> tolerantStringArray(const QJsonObject &object, QStringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &element : value.toArray()) {
        if (element.isString())
            out << element.toString();
    }
    return out;
}

// The strict counterpart of tolerantStringArray(): ["a", 1, "b"] gives none, for callers that must
// not take a shortened list for the whole.
std::optional<QStringList> tolerantPureStringArray(const QJsonObject &object, QStringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        out << element.toString();
    }
    return out;
}

// A missing field, a wrong type and an array without objects all give the same empty list.
QList<QJsonObject> tolerantObjectArray(const QJsonObject &object, QStringView key) {
    QList<QJsonObject> out;
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return out;
    for (const QJsonValue &element : value.toArray()) {
        if (element.isObject())
            out << element.toObject();
    }
    return out;
}

// --- writing ---

void putOptional(QJsonObject &object, const QString &key, const std::optional<QString> &value) {
    // None writes nothing, not even null, so the optional getters read the field back as absent. A
    // value already under the key stays.
    if (value)
        object.insert(key, *value);
}

void putOptional(QJsonObject &object, const QString &key, const std::optional<double> &value) {
    if (value)
        object.insert(key, *value);
}

void putOptional(QJsonObject &object, const QString &key, const std::optional<qint64> &value) {
    if (value)
        object.insert(key, *value);
}

void putOptional(QJsonObject &object, const QString &key, const std::optional<int> &value) {
    if (value)
        object.insert(key, *value);
}

void putOptional(QJsonObject &object, const QString &key, const std::optional<bool> &value) {
    if (value)
        object.insert(key, *value);
}

void putOptional(QJsonObject &object, const QString &key, const std::optional<QStringList> &value) {
    // An empty list is still written, as [], and so stays distinct from none.
    if (value)
        object.insert(key, QJsonArray::fromStringList(*value));
}

void putOptional(QJsonObject &object, const QString &key, const std::optional<QJsonValue> &value) {
    // An undefined value inside the optional makes insert() remove the key.
    if (value)
        object.insert(key, *value);
}

void putOptional(QJsonObject &object, const QString &key, const std::optional<QDateTime> &value) {
    if (value)
        putDate(object, key, *value);
}

void putDate(QJsonObject &object, const QString &key, const QDateTime &value) {
    object.insert(key, referenceSecondsFromDate(value));
}

// --- OrderedJsonWriter ---

OrderedJsonWriter &OrderedJsonWriter::add(const QString &key, const QJsonValue &value) {
    return addRaw(key, compactJson(value));
}

OrderedJsonWriter &OrderedJsonWriter::addDate(const QString &key, const QDateTime &value) {
    return add(key, referenceSecondsFromDate(value));
}

// json goes into the output unchecked, so it must be one complete JSON value. A key added twice
// appears twice.
OrderedJsonWriter &OrderedJsonWriter::addRaw(const QString &key, const QByteArray &json) {
    m_fields.emplace_back(key, json);
    return *this;
}

// Built by hand because QJsonObject sorts its keys and would lose the order of the add calls.
// Without fields the result is {}.
QByteArray OrderedJsonWriter::toJson() const {
    QByteArray out = "{";
    bool first = true;
    for (const auto &[key, json] : m_fields) {
        if (!first)
            out += ',';
        first = false;
        // The key is encoded as a JSON string, which adds its quotes and escapes any inside it.
        out += compactJson(QJsonValue(key));
        out += ':';
        out += json;
    }
    out += '}';
    return out;
}

// Joins elements that are already encoded without parsing them again; each must be a complete JSON
// value. An empty list gives [].
QByteArray jsonArrayOfRaw(const QList<QByteArray> &elements) {
    QByteArray out = "[";
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i > 0)
            out += ',';
        out += elements[i];
    }
    out += ']';
    return out;
}

} // namespace lirn
