// The rows of the learned-cartridges file, which anything may have written.
#include <QString>
#include <QStringList>

#include "FuzzChecks.h"
#include "core/LearnedCartridges.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const std::optional<LearnedCartridge> row = parseLearnedRow(line.trimmed());
        if (row)
            require(!row->name.isEmpty() && row->size != 0 && !row->console.isEmpty() &&
                    !row->console.contains(QLatin1Char('\t')));
    }
    return 0;
}
