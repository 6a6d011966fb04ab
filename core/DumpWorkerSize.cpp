// Whether a dump's size agrees with the size the cartridge shows. A size the
// user chose may be too large (the dump is the ROM and its mirror) or too
// small (the ROM goes on past the dump's end); either way the file is not the
// cartridge's ROM, and the trust says so.
#include "core/DumpWorker.h"

#include <QByteArray>
#include <QVector>

#include <cstring>

#include "core/ConsoleProfile.h"
#include "core/DumpJudgement.h"
#include "core/DumpTrust.h"
#include "core/SizeShown.h"
#include "device/AlignedBuffer.h"
#include "device/DeviceLink.h"

namespace {
// Bytes of each sample of the window past the dump's end.
constexpr uint32_t kSample = 1024;

bool isPowerOfTwo(size_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}
}   // namespace

void DumpWorker::checkSizeShown(const uint8_t *image, size_t size)
{
    if (isBlankImage(image, size))
        return;   // no cartridge answered: the trust says that instead
    const uint32_t smallest = uint32_t(smallestOptionAtLeast(profile().romSizes, 1));
    // The same rule as the judgement's, which a verify of the file applies.
    if (const uint32_t period = repeatsEvery(image, size, smallest)) {
        shownSize_ = period;
    } else if (isPowerOfTwo(size) && size >= kSample && size < size_t(largestReadable())) {
        // A header that states a larger ROM counts where the window past the
        // dump's end holds bytes of its own (some headers overstate); where
        // that window shows only ROM, it is searched for the cartridge's end.
        const HeaderSummary header = profile().readHeader(image, size);
        bool atLeast = false;
        if (header.found && header.romSize > size) {
            if (dataPastEnd(image, size, 1, &atLeast) != 0)
                shownSize_ = header.romSize;
        } else if (windowAboveIsRom()) {
            shownSize_ = dataPastEnd(image, size, 0, &atLeast);
            shownAtLeast_ = atLeast;
        }
    }
    if (shownSize_ != 0)
        emit log(sizeDisagreementLine(shownSize_, shownAtLeast_, uint32_t(size)));
}

uint32_t DumpWorker::dataPastEnd(const uint8_t *image, size_t size, int samples, bool *atLeast)
{
    *atLeast = false;
    AlignedBuffer sample(kSample);
    if (!sample.valid())
        return 0;
    const uint32_t largest = largestReadable();
    QVector<QByteArray> seen;   // samples that held bytes of their own
    uint32_t reaches = 0;
    for (uint32_t at = uint32_t(size); at < largest && (samples == 0 || seen.size() < samples); at *= 2) {
        if (cancelRequested())
            return 0;
        bool read;
        {
            DeviceCall call(*this);
            read = readSpan(at, kSample, sample.data());
        }
        if (!read)
            return 0;   // a failed sample claims nothing
        const QByteArray shown(reinterpret_cast<const char *>(sample.data()), int(kSample));
        // The ROM again, or nothing answering: the cartridge ends here.
        if (std::memcmp(sample.data(), image, kSample) == 0 || isBlankImage(sample.data(), kSample))
            break;
        // A sample seen before: the window wraps at a size that is no power
        // of two; the cartridge holds at least what was seen.
        if (seen.contains(shown)) {
            *atLeast = true;
            break;
        }
        seen.append(shown);
        reaches = std::min(2 * at, largest);
    }
    return reaches;
}
