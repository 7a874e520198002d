#pragma once

#include "core/JsonView.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace lirn {

/// JsonView's reading interface over a parsed JSON tree, so that one reader serves both a
/// stored text and a value already in memory (reading a tree is what the text spares, so a
/// value in memory is read as it is rather than written out first).
class JsonTreeView {
public:
    using Type = JsonView::Type;

    JsonTreeView() = default;
    explicit JsonTreeView(QJsonValue value) : m_value(std::move(value)) {}

    Type type() const {
        switch (m_value.type()) {
        case QJsonValue::Null:
            return Type::null;
        case QJsonValue::Bool:
            return Type::boolean;
        case QJsonValue::Double:
            return Type::number;
        case QJsonValue::String:
            return Type::string;
        case QJsonValue::Array:
            return Type::array;
        case QJsonValue::Object:
            return Type::object;
        case QJsonValue::Undefined:
            break;
        }
        return Type::absent;
    }
    bool isString() const { return m_value.isString(); }
    bool isObject() const { return m_value.isObject(); }
    bool isArray() const { return m_value.isArray(); }
    bool isBool() const { return m_value.isBool(); }
    bool isNumber() const { return m_value.isDouble(); }
    bool isTrue() const { return m_value.isBool() && m_value.toBool(); }
    double toDouble(double fallback) const { return m_value.isDouble() ? m_value.toDouble() : fallback; }
    QString toString() const { return m_value.isString() ? m_value.toString() : QString(); }
    bool equals(QLatin1StringView text) const { return m_value.isString() && m_value.toString() == text; }
    /// A tree keeps no written form.
    std::optional<std::string_view> plainText() const { return std::nullopt; }

    /// The object itself; an empty one for anything else.
    QJsonObject object() const { return m_value.toObject(); }

    JsonTreeView value(QLatin1StringView key) const { return members<1>({key})[0]; }

    template <typename F> void forEachElement(F f) const {
        if (!isArray())
            return;
        const QJsonArray array = m_value.toArray();
        for (const QJsonValue &element : array) {
            if (!f(JsonTreeView(element)))
                return;
        }
    }
    template <typename F> void forEachMember(F f) const {
        if (!isObject())
            return;
        const QJsonObject object = m_value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!f(JsonTreeView(QJsonValue(it.key())), JsonTreeView(it.value())))
                return;
        }
    }
    template <typename F> bool allElements(F f) const {
        bool all = true;
        forEachElement([&](const JsonTreeView &element) { return all = f(element); });
        return all;
    }
    template <size_t N>
    std::array<JsonTreeView, N> members(const std::array<QLatin1StringView, N> &keys) const {
        std::array<JsonTreeView, N> values;
        if (!isObject())
            return values;
        const QJsonObject object = m_value.toObject();
        for (size_t i = 0; i < N; ++i)
            values[i] = JsonTreeView(object.value(keys[i]));
        return values;
    }

private:
    QJsonValue m_value;
};

} // namespace lirn
