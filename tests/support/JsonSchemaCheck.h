// Checks a JSON value against a JSON Schema, for the keywords the
// repository's schemas use: type, const, enum, properties, required,
// additionalProperties (false or a schema), items, pattern and minimum, and
// the notes $schema, $id, title and description. A schema with any other
// keyword is refused rather than half checked.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cmath>

namespace jsonschema {
// JSON has a single number type, so the value decides: 5 and 5.0 are both "integer", while 2.5 is
// "number".
inline QString typeOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("boolean");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        return std::floor(number) == number ? QStringLiteral("integer") : QStringLiteral("number");
    }
    case QJsonValue::String:
        return QStringLiteral("string");
    case QJsonValue::Array:
        return QStringLiteral("array");
    case QJsonValue::Object:
        return QStringLiteral("object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("undefined");
}

inline bool typeMatches(const QString &wanted, const QJsonValue &value)
{
    const QString actual = typeOf(value);
    return wanted == actual || (wanted == QLatin1String("number") && actual == QLatin1String("integer"));
}

// Adds to `errors` one line for each way `value` (at `path`) breaks `schema`.
inline void check(const QJsonObject &schema, const QJsonValue &value, const QString &path, QStringList &errors)
{
    static const QSet<QString> known{"$schema", "$id", "title", "description", "type", "const", "enum",
                                     "properties", "required", "additionalProperties", "items", "pattern",
                                     "minimum"};
    // An unknown keyword adds an error but does not end the check, so the known keywords still
    // report theirs.
    for (const QString &keyword : schema.keys()) {
        if (!known.contains(keyword))
            errors << QStringLiteral("%1: the schema uses %2, which this check does not know").arg(path, keyword);
    }
    if (schema.contains("type")) {
        const QJsonValue type = schema.value("type");
        // `type` may be one name or a list. A single name is wrapped in an array so that one loop
        // serves both; with ["string", "null"], either kind is accepted.
        const QJsonArray types = type.isArray() ? type.toArray() : QJsonArray{type};
        bool matches = false;
        for (const QJsonValue &wanted : types)
            matches = matches || typeMatches(wanted.toString(), value);
        if (!matches) {
            errors << QStringLiteral("%1: %2 is not of type %3")
                          .arg(path, typeOf(value), QString::fromUtf8(QJsonDocument(QJsonArray(types)).toJson(QJsonDocument::Compact)));
            // Stops here, since a value of the wrong type would only add follow-on errors such as
            // missing keys.
            return;
        }
    }
    if (schema.contains("const") && schema.value("const") != value)
        errors << QStringLiteral("%1: not the constant the schema names").arg(path);
    if (schema.contains("enum") && !schema.value("enum").toArray().contains(value))
        errors << QStringLiteral("%1: not one of the values the schema lists").arg(path);
    // hasMatch() finds the pattern anywhere in the string, so "b" accepts "abc". A schema that
    // means the whole string has to anchor its pattern with ^ and $. Values other than strings
    // pass over this test.
    if (value.isString() && schema.contains("pattern") &&
        !QRegularExpression(schema.value("pattern").toString()).match(value.toString()).hasMatch())
        errors << QStringLiteral("%1: \"%2\" does not match %3").arg(path, value.toString(), schema.value("pattern").toString());
    // The minimum itself is allowed.
    if (value.isDouble() && schema.contains("minimum") && value.toDouble() < schema.value("minimum").toDouble())
        errors << QStringLiteral("%1: below the minimum").arg(path);
    // One schema serves every element, and the index goes into the path: the third element of
    // $.roms is reported as $.roms[2].
    if (value.isArray() && schema.contains("items")) {
        const QJsonArray items = value.toArray();
        for (int i = 0; i < items.size(); ++i)
            check(schema.value("items").toObject(), items.at(i), QStringLiteral("%1[%2]").arg(path).arg(i), errors);
    }
    // What follows concerns keys, so other kinds of value are finished here.
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    // Without `required`, value() gives an undefined value whose toArray() is empty, so the loop
    // does not run. `properties` below falls back to an empty object in the same way.
    for (const QJsonValue &key : schema.value("required").toArray()) {
        if (!object.contains(key.toString()))
            errors << QStringLiteral("%1: no \"%2\"").arg(path, key.toString());
    }
    const QJsonObject properties = schema.value("properties").toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString at = path + QLatin1Char('.') + it.key();
        // A key named in `properties` is checked against its own schema alone. Another key is
        // judged by `additionalProperties`: false reports it, and a schema is applied to its
        // value. When the keyword is absent or true, the key is accepted unchecked.
        if (properties.contains(it.key())) {
            check(properties.value(it.key()).toObject(), it.value(), at, errors);
        } else if (schema.contains("additionalProperties")) {
            const QJsonValue more = schema.value("additionalProperties");
            if (more.isBool() && !more.toBool())
                errors << QStringLiteral("%1: a key the schema does not name").arg(at);
            else if (more.isObject())
                check(more.toObject(), it.value(), at, errors);
        }
    }
}
}   // namespace jsonschema

// What is wrong with `value` against `schema`, one line each; empty when
// nothing is.
inline QStringList schemaErrors(const QJsonObject &schema, const QJsonValue &value)
{
    // "$" stands for the root, so a nested error reads like $.header.name. Each recursive call
    // appends to this one list, which keeps the errors in the order the walk meets them.
    QStringList errors;
    jsonschema::check(schema, value, QStringLiteral("$"), errors);
    return errors;
}
