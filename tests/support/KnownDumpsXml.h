// Lists of known dumps (Logiqx XML) for tests: one entry per ROM, with its
// size and CRC-32 from the image (computed by zlib, not by the client), and
// optionally its SHA-1 and a status such as "baddump".
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QVector>

#include "FileBytes.h"

struct KnownRom {
    QString game;
    QByteArray image;
    bool withSha1 = false;
    QString status;   // empty: none given
};

inline QByteArray knownDumpsXml(const QString &listName, const QVector<KnownRom> &roms)
{
    QString games;
    for (const KnownRom &rom : roms) {
        QString attributes = QStringLiteral("size=\"%1\" crc=\"%2\"").arg(rom.image.size()).arg(crcHex(rom.image));
        if (rom.withSha1)
            attributes += QStringLiteral(" sha1=\"%1\"").arg(QString::fromLatin1(
                                                             QCryptographicHash::hash(rom.image, QCryptographicHash::Sha1).toHex()));
        if (!rom.status.isEmpty())
            attributes += QStringLiteral(" status=\"%1\"").arg(rom.status.toHtmlEscaped());
        games += QStringLiteral("<game name=\"%1\"><rom name=\"a.bin\" %2/></game>").arg(rom.game.toHtmlEscaped(), attributes);
    }
    return QStringLiteral("<?xml version=\"1.0\"?><datafile><header><name>%1</name></header>%2</datafile>")
        .arg(listName.toHtmlEscaped(), games)
        .toUtf8();
}

// The usual list of the tests: "Test Dumps", knowing one image as `game`.
inline QByteArray knownDumpsXml(const QByteArray &image, const QString &game, bool withSha1 = false,
                                const QString &status = QString())
{
    return knownDumpsXml(QStringLiteral("Test Dumps"), {KnownRom{game, image, withSha1, status}});
}
