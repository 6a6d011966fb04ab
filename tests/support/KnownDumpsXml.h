// Lists of known dumps (Logiqx XML, and a software list) for tests: one entry per ROM, with its
// size and CRC-32 from the image (computed by zlib, not by the client), and
// optionally its SHA-1 and a status such as "baddump".
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QVector>

#include "FileBytes.h"

struct KnownRom {
    KnownRom(const QString &gameName, const QByteArray &romImage) : game(gameName), image(romImage) {}

    QString game;
    QByteArray image;
    bool withSha1 = false;
    QString status;   // empty: none given
    QByteArray sha1;  // hexadecimal: given instead of the image's own (withSha1 unneeded)
    int size = -1;    // given instead of the image's own
};

inline QByteArray knownDumpsXml(const QString &listName, const QVector<KnownRom> &roms)
{
    QString games;
    for (const KnownRom &rom : roms) {
        QString attributes = QStringLiteral("size=\"%1\" crc=\"%2\"")
                                 .arg(rom.size >= 0 ? rom.size : rom.image.size())
                                 .arg(crcHex(rom.image));
        if (!rom.sha1.isEmpty())
            attributes += QStringLiteral(" sha1=\"%1\"").arg(QString::fromLatin1(rom.sha1));
        else if (rom.withSha1)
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
    KnownRom rom(game, image);
    rom.withSha1 = withSha1;
    rom.status = status;
    return knownDumpsXml(QStringLiteral("Test Dumps"), {rom});
}

// The same ROM in a software list (MAME's hash-file format): one entry, its
// description `game`, one chip with the image's size, CRC-32 and SHA-1.
inline QByteArray softwareListXml(const QString &listName, const QString &game, const QByteArray &image)
{
    return QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE softwarelist SYSTEM \"softwarelist.dtd\">\n"
                          "<softwarelist name=\"test\" description=\"%1\"><software name=\"a\"><description>%2"
                          "</description><part name=\"cart\" interface=\"megadriv_cart\"><dataarea name=\"rom\" "
                          "width=\"16\" size=\"%3\"><rom name=\"a.bin\" size=\"%3\" crc=\"%4\" sha1=\"%5\"/>"
                          "</dataarea></part></software></softwarelist>\n")
        .arg(listName.toHtmlEscaped(), game.toHtmlEscaped())
        .arg(image.size())
        .arg(crcHex(image), QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha1).toHex()))
        .toUtf8();
}
