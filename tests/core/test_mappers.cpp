// Each mapper piece against the emulated dumper's model of the cartridge:
// every block read through it is the ROM's, a Mega Drive cartridge's save
// RAM is mapped away first, and the power-on mapping is back after the
// operation, also when it failed (a selection or a read) or was given up
// halfway (a Cancel). The Sega mapper sends exactly the sectors it always
// did.
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

#include "core/CartridgeMapper.h"
#include "emulator/DumperModel.h"
#include "emulator/SyntheticCartridge.h"
#include "tests/emulator/SectorBuilder.h"

namespace {

// The model's window and command file as the dumper's port shows them, with
// a failure at the Nth write or read (from 1) on request.
class ModelPort : public MapperPort {
public:
    explicit ModelPort(emu::DumperModel &model) : model_(model) {}

    int failWrite = 0;   // the Nth write call fails (nothing of it is sent)
    int failRead = 0;    // the Nth read fails
    std::vector<std::vector<BusWrite>> sent;   // each write call's writes

    bool readWindow(uint32_t offset, uint8_t *into, uint32_t length) override
    {
        if (++reads_ == failRead)
            return false;
        return model_.readDumpFile(offset, into, length).result == long(length);
    }

    bool readLane(uint32_t address, uint8_t *into, uint32_t length) override
    {
        if (++reads_ == failRead)
            return false;
        std::vector<uint8_t> raw(2 * size_t(length));
        if (model_.readDumpFile(2ull * address, raw.data(), raw.size()).result != long(raw.size()))
            return false;
        for (uint32_t i = 0; i < length; ++i)
            into[i] = raw[2 * i + 1];
        return true;
    }

    bool write(const BusWrite *writes, size_t count) override
    {
        if (++writes_ == failWrite)
            return false;
        sent.emplace_back(writes, writes + count);
        const uint64_t handle = model_.openCommandFile(true);
        for (size_t i = 0; i < count; ++i) {
            const Sector sector = commandSector(0x0613, writes[i].busAddress, writes[i].value);
            model_.writeCommandFile(handle, i * 512, sector.data(), sector.size());
        }
        model_.releaseCommandFile(handle);
        return true;
    }

private:
    emu::DumperModel &model_;
    int writes_ = 0;
    int reads_ = 0;
};

struct Cartridge {
    std::vector<uint8_t> image;
    std::unique_ptr<emu::DumperModel> model;
    std::unique_ptr<ModelPort> port;
};

enum class Piece { Sega, Codemasters, MegaDriveBus, Sega315_5779 };

Cartridge cartridgeFor(Piece piece)
{
    Cartridge c;
    emu::DumperConfig config;
    switch (piece) {
    case Piece::Sega:
    case Piece::Codemasters:
        c.image = makeMasterSystemImage(256 * 1024, 3);
        config.console = emu::Console::MasterSystem;
        config.mapper = piece == Piece::Codemasters ? emu::Mapper::Codemasters : emu::Mapper::None;
        break;
    case Piece::MegaDriveBus:
        // A 4 MiB cartridge whose save RAM powers up mapped over the ROM.
        c.image = makeMegaDriveImage(4u << 20, 4);
        setMegaDriveRamField(c.image, 0xF8, 0x200001, 0x203FFF);
        config.sramBytes = 8192;
        config.ramMappedAtPowerOn = true;
        break;
    case Piece::Sega315_5779:
        c.image = makeMegaDriveImage(5u << 20, 5);
        config.mapper = emu::Mapper::Ssf2;
        break;
    }
    config.image = c.image;
    c.model = std::make_unique<emu::DumperModel>(config);
    c.port = std::make_unique<ModelPort>(*c.model);
    return c;
}

std::unique_ptr<CartridgeMapper> make(Piece piece, MapperPort &port)
{
    switch (piece) {
    case Piece::Sega: return makeSegaMapper(port);
    case Piece::Codemasters: return makeCodemastersMapper(port);
    case Piece::MegaDriveBus: return makeMegaDriveBusMapper(port);
    case Piece::Sega315_5779: return makeSega315_5779Mapper(port);
    }
    return nullptr;
}

// What the cartridge shows at power-on: the 315-5779's pages 0-7, the
// Codemasters banks 0, 1, 0, and (Mega Drive) the ROM over the save RAM.
bool atPowerOn(const Cartridge &c, Piece piece)
{
    const emu::CartridgeWindow &window = c.model->window();
    switch (piece) {
    case Piece::Codemasters:
        return window.codemastersBank(0) == 0 && window.codemastersBank(1) == 1 && window.codemastersBank(2) == 0;
    case Piece::Sega315_5779:
        for (uint32_t slot = 0; slot < 8; ++slot) {
            if (window.megaDrivePage(slot) != slot)
                return false;
        }
        return window.megaDriveRamRegister() == 0;
    case Piece::MegaDriveBus: return window.megaDriveRamRegister() == 0;
    case Piece::Sega: return true;
    }
    return false;
}

// The blocks of a ROM of `size` bytes, last first, so that a selection that
// did not happen shows as the block before it.
std::vector<uint32_t> blocksBackwards(uint32_t size, uint32_t block)
{
    std::vector<uint32_t> offsets;
    for (uint32_t offset = size; offset >= block;)
        offsets.push_back(offset -= block);
    return offsets;
}

}   // namespace

Q_DECLARE_METATYPE(Piece)

class MapperTests : public QObject {
    Q_OBJECT

private slots:
    void readsEveryBlock_data()
    {
        QTest::addColumn<Piece>("piece");
        QTest::addColumn<uint>("readAs");   // bytes a read takes
        QTest::newRow("Sega") << Piece::Sega << 16384u;
        QTest::newRow("Codemasters") << Piece::Codemasters << 16384u;
        QTest::newRow("Mega Drive bus, RAM left mapped") << Piece::MegaDriveBus << 131072u;
        QTest::newRow("315-5779") << Piece::Sega315_5779 << 131072u;
    }

    // Every block of the ROM, read backwards, is the ROM's; afterwards the
    // cartridge shows its power-on mapping again.
    void readsEveryBlock()
    {
        QFETCH(Piece, piece);
        QFETCH(uint, readAs);
        Cartridge c = cartridgeFor(piece);
        {
            MappingGuard mapper(make(piece, *c.port));
            QVERIFY(mapper->begin());
            QVERIFY(mapper->blockSize() % readAs == 0);
            QVERIFY(mapper->reach() >= c.image.size());
            std::vector<uint8_t> block(readAs);
            for (uint32_t offset : blocksBackwards(uint32_t(c.image.size()), readAs)) {
                QVERIFY2(mapper->read(offset, block.data(), readAs), qPrintable(QString::number(offset, 16)));
                QVERIFY2(std::equal(block.begin(), block.end(), c.image.begin() + offset),
                         qPrintable(QStringLiteral("block at 0x%1").arg(offset, 0, 16)));
            }
            QVERIFY(mapper->readStart(block.data(), 8192));
            QVERIFY(std::equal(block.begin(), block.begin() + 8192, c.image.begin()));
        }
        QVERIFY(atPowerOn(c, piece));
    }

    void powerOnAfterFailureOrCancel_data()
    {
        QTest::addColumn<Piece>("piece");
        QTest::addColumn<int>("failWrite");
        QTest::addColumn<int>("failRead");
        QTest::addColumn<int>("readsBeforeCancel");   // -1: read until one fails
        for (const auto &named : {qMakePair(QByteArray("Codemasters"), Piece::Codemasters),
                                  qMakePair(QByteArray("315-5779"), Piece::Sega315_5779)}) {
            QTest::newRow(named.first + ", a selection not sent") << named.second << 3 << 0 << -1;
            QTest::newRow(named.first + ", a read failing") << named.second << 0 << 2 << -1;
            QTest::newRow(named.first + ", cancelled halfway") << named.second << 0 << 0 << 2;
        }
    }

    // However the reads end, the guard puts the power-on mapping back.
    void powerOnAfterFailureOrCancel()
    {
        QFETCH(Piece, piece);
        QFETCH(int, failWrite);
        QFETCH(int, failRead);
        QFETCH(int, readsBeforeCancel);
        Cartridge c = cartridgeFor(piece);
        c.port->failWrite = failWrite;
        c.port->failRead = failRead;
        const uint32_t block = piece == Piece::Codemasters ? 16384 : 524288;
        {
            MappingGuard mapper(make(piece, *c.port));
            mapper->begin();
            std::vector<uint8_t> into(16384);
            int reads = 0;
            bool failed = false;
            for (uint32_t offset : blocksBackwards(uint32_t(c.image.size()), block)) {
                if (reads == readsBeforeCancel)
                    break;
                ++reads;
                if (!mapper->read(offset, into.data(), 16384)) {
                    failed = true;
                    QCOMPARE(mapper->selectionFailed(), failWrite != 0);
                    break;
                }
            }
            QCOMPARE(failed, readsBeforeCancel < 0);
            QVERIFY(!atPowerOn(c, piece));
        }
        QVERIFY(atPowerOn(c, piece));
    }

    // Info's first look writes 0 to 0xFFFD, 0xFFFE and 0xFFFF twice, one
    // command each; every read pages its bank through 0xFFFF first; nothing
    // is put back.
    void segaSendsItsSectors()
    {
        Cartridge c = cartridgeFor(Piece::Sega);
        std::vector<uint8_t> into(16384);
        {
            MappingGuard mapper(makeSegaMapper(*c.port));
            QVERIFY(mapper->begin());
            QVERIFY(mapper->readStart(into.data(), 8192));
            QVERIFY(mapper->read(5 * 16384, into.data(), 16384));
            QVERIFY(mapper->read(5 * 16384 + 1024, into.data(), 1024));
            QVERIFY(!mapper->restores());
        }
        std::vector<std::pair<uint32_t, uint16_t>> sent;
        for (const std::vector<BusWrite> &call : c.port->sent) {
            QCOMPARE(call.size(), size_t(1));
            sent.emplace_back(call.front().busAddress / 2, call.front().value);
        }
        QCOMPARE(sent, (std::vector<std::pair<uint32_t, uint16_t>>{
                           {0xFFFD, 0}, {0xFFFE, 0}, {0xFFFF, 0}, {0xFFFF, 0}, {0xFFFF, 5}, {0xFFFF, 5}}));
    }

    // The 315-5779 begins with 0xA130F1 and slots 1-7 in one write; pages
    // 0-7 are read where they are, the others through slot 7, selected once
    // while it shows them.
    void sega315_5779SelectsOnlyWhatItMust()
    {
        Cartridge c = cartridgeFor(Piece::Sega315_5779);
        MappingGuard mapper(makeSega315_5779Mapper(*c.port));
        QVERIFY(mapper->begin());
        std::vector<uint8_t> into(131072);
        for (uint32_t offset = 0; offset < (5u << 20); offset += 131072)
            QVERIFY(mapper->read(offset, into.data(), 131072));
        QCOMPARE(c.port->sent.size(), size_t(1 + 2));   // begin, then pages 8 and 9
        QCOMPARE(c.port->sent.front().size(), size_t(8));
        QCOMPARE(c.port->sent.front().front().busAddress, 0xA130F0u);
        QCOMPARE(c.port->sent[1].front().busAddress, 0xA130FEu);
        QCOMPARE(c.port->sent[1].front().value, uint16_t(8));
        QCOMPARE(c.port->sent[2].front().value, uint16_t(9));
        QVERIFY(mapper.restore());
        QCOMPARE(c.port->sent.back().size(), size_t(7));
    }
};

QTEST_GUILESS_MAIN(MapperTests)
#include "test_mappers.moc"
