// The name a dump's file is given (the window's save dialog proposes it, the
// command line's dump without FILE takes it): a template's fields filled in
// ("{title}" unless the user gives another), the characters that Windows or
// Linux forbid in a name replaced, else "cartridge", with the console's
// extension.
#pragma once

#include <QDate>
#include <QString>

struct DumpNameFields {
    QString title;       // what names the cartridge; empty: "cartridge"
    QString console;     // the console's key: "md"
    QDate date;          // the run's day, as yyyy-MM-dd
    quint32 crc32 = 0;   // the saved bytes' CRC-32, as eight lower-case hex digits
    bool crcKnown = false;   // false: "{crc32}" is left as it is, to be filled once the bytes are read
};

// The template that gives the names both front ends have always given.
QString defaultNameTemplate();

// Whether `nameTemplate` names only the fields {title}, {console}, {crc32}
// and {date}, each brace closed, and no folder (no / or \). False with the
// reason in `error`.
bool checkNameTemplate(const QString &nameTemplate, QString *error);
// Whether the name needs the bytes' CRC-32, known only once they are read.
bool nameTemplateNeedsCrc(const QString &nameTemplate);

// The file name from a checked template.
QString dumpFileName(const QString &nameTemplate, const DumpNameFields &fields, const QString &extension);
// The default template's name: the title alone.
QString dumpFileName(const QString &title, const QString &extension);
