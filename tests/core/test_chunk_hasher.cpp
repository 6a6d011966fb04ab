// The hashes computed on their own thread while a ROM arrives chunk by
// chunk (CRC-32, MD5, SHA-1, SHA-256) equal those of the whole ROM, however
// the chunks come.
#include <QtTest>

#include <vector>

#include "core/ChunkHasher.h"
#include "core/RomHashes.h"
#include "core/ShaExtensions.h"
#include "device/DeviceLink.h"

using Arrivals = QList<qulonglong>;   // ends of the chunks, in order

// Two hashers are held against Qt's own hashes: RomHasher, fed with bytes directly, and
// ChunkHasher, which is told how far a buffer is filled and asked for the result at the end.
class ChunkHasherTests : public QObject {
    Q_OBJECT

    static std::vector<uint8_t> rom(size_t size)
    {
        std::vector<uint8_t> bytes(size);
        // The product alone repeats after 256 bytes; the added i >> 9 raises the pattern by one
        // every 512 bytes, so byte 0 is 0 and byte 512 is 1. Bytes taken from a neighbouring block
        // thus give another hash.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
        return bytes;
    }

    static QString hexOf(QCryptographicHash::Algorithm algorithm, const QByteArray &bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, algorithm).toHex());
    }

private slots:
    // SHA-1 and SHA-256 on the processor's SHA extensions (where it has
    // them) and portable, against Qt's: every length around the padding's
    // edges, and bytes given in odd pieces.
    void hashesOfEveryLength_data()
    {
        QTest::addColumn<bool>("extensions");
        QTest::newRow("SHA extensions") << true;
        QTest::newRow("portable") << false;
    }

    void hashesOfEveryLength()
    {
        QFETCH(bool, extensions);
        if (extensions && !shaExtensionsAvailable())
            QSKIP("this processor has no SHA extensions");
        // A static setting that outlasts this row, so it is made before the hashers and set back
        // to true at the end.
        RomHasher::allowShaExtensions(extensions);
        const std::vector<uint8_t> bytes = rom(70000);
        QList<size_t> lengths;
        // MD5, SHA-1 and SHA-256 work on 64-byte blocks and pad with at least one byte and an
        // 8-byte length: 55 bytes still fit one block, 56 need a second. 0 to 200 crosses that
        // edge after 55, 119 and 183.
        for (size_t n = 0; n <= 200; ++n)
            lengths << n;
        lengths << 4095 << 4096 << 4097 << 65536 << 69999 << 70000;
        for (size_t length : lengths) {
            const QByteArray whole(reinterpret_cast<const char *>(bytes.data()), int(length));
            RomHasher oneGo;
            oneGo.add(bytes.data(), length);
            // Pieces of 1, 2, 3, ... bytes: every split of a block.
            RomHasher pieces;
            // min cuts the last piece to what is left: a length of 5 is given as 1, 2 and 2. A
            // length of 0 gives no piece, and the result must still be the hash of nothing.
            for (size_t at = 0, piece = 1; at < length; at += piece, ++piece)
                pieces.add(bytes.data() + at, std::min(piece, length - at));
            for (const RomHashes &hashes : {oneGo.result(), pieces.result()}) {
                QCOMPARE(QString::fromLatin1(hashes.sha1.toHex()), hexOf(QCryptographicHash::Sha1, whole));
                QCOMPARE(QString::fromLatin1(hashes.sha256.toHex()), hexOf(QCryptographicHash::Sha256, whole));
                QCOMPARE(QString::fromLatin1(hashes.md5.toHex()), hexOf(QCryptographicHash::Md5, whole));
                QCOMPARE(hashes.crc32, calcCrc32(bytes.data(), length));
            }
        }
        RomHasher::allowShaExtensions(true);
    }

    void hashIsTheWholeRomsHash_data()
    {
        QTest::addColumn<qulonglong>("size");
        QTest::addColumn<Arrivals>("arrivals");
        QTest::newRow("nothing announced") << 8192ull << Arrivals{};
        QTest::newRow("one chunk") << 131072ull << Arrivals{131072};
        QTest::newRow("even chunks") << 524288ull << Arrivals{131072, 262144, 393216, 524288};
        QTest::newRow("short last chunk") << 300000ull << Arrivals{131072, 262144, 300000};
        // An end at or below one already told brings nothing new: the second 16384 and the 8192
        // may not put bytes into the hash twice.
        QTest::newRow("announced twice") << 65536ull << Arrivals{16384, 16384, 8192, 65536};
        // Told up to 2 MiB of 3: result(size) has to take in the last MiB itself, as it does the
        // whole ROM where nothing was announced.
        QTest::newRow("last chunk left to the end") << 3ull * 1024 * 1024 << Arrivals{1048576, 2097152};
        QTest::newRow("one byte") << 1ull << Arrivals{1};
    }

    void hashIsTheWholeRomsHash()
    {
        QFETCH(qulonglong, size);
        QFETCH(Arrivals, arrivals);
        const std::vector<uint8_t> bytes = rom(size);
        // The hasher gets a bare pointer and reads through it from another thread, so bytes is
        // declared first and destroyed after it.
        ChunkHasher hasher(bytes.data());
        for (qulonglong end : arrivals)
            hasher.arrived(end);
        const RomHashes hashes = hasher.result(size);
        const QByteArray whole(reinterpret_cast<const char *>(bytes.data()), int(size));
        QCOMPARE(hashes.crc32, calcCrc32(bytes.data(), size));
        QCOMPARE(hashes.md5.toHex(), QCryptographicHash::hash(whole, QCryptographicHash::Md5).toHex());
        QCOMPARE(hashes.sha1.toHex(), QCryptographicHash::hash(whole, QCryptographicHash::Sha1).toHex());
        QCOMPARE(hashes.sha256.toHex(), QCryptographicHash::hash(whole, QCryptographicHash::Sha256).toHex());
    }
};

QTEST_APPLESS_MAIN(ChunkHasherTests)
#include "test_chunk_hasher.moc"
