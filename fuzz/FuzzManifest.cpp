// Any bytes as floors.json, through the reader pack uses: it refuses them
// with one line naming the file, or gives 64 blocks whose every field is in
// range.
#include "FuzzSupport.h"
#include "Manifest.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

// The static application object lives on after this returns, for every later input, and the empty
// handler drops every message Qt logs.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication App(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

namespace {

// True only for exactly 64 characters, each 0-9 or a-f, so uppercase hex such as "AB" fails.
bool IsLowerHash(const QString &Hash)
{
    if (Hash.size() != 64)
        return false;
    for (const QChar C : Hash)
        if (!((C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'f')))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    // The fuzzer's bytes are copied into Text, with Size cast to qsizetype, so the same text can
    // be parsed twice below.
    const QByteArray Text(reinterpret_cast<const char *>(Data), static_cast<qsizetype>(Size));
    const QString Path = QStringLiteral("folder/floors.json");
    TManifestEntries Entries;
    // A returned string means a refusal, and Entries is checked only when there is none.
    const std::optional<QString> Refusal = ParseManifest(Text, Path, Entries);
    if (Refusal) {
        // With this Path a refusal must begin "folder/floors.json: ", and a newline or other
        // control character anywhere in it fails isPrint.
        FuzzRequire(Refusal->startsWith(Path + QStringLiteral(": ")), "a refusal does not name the file");
        for (const QChar C : *Refusal)
            FuzzRequire(C.isPrint(), "a refusal holds a character that does not print");
        return 0;
    }
    // Only the fields' shapes are checked: a flag in 0..255, both main hashes as lowercase
    // 64-digit hex, and colour hashes either both empty or both valid.
    for (const TSlotEntry &Entry : Entries) {
        FuzzRequire(Entry.Flag >= 0 && Entry.Flag <= 255, "an accepted flag is out of range");
        FuzzRequire(IsLowerHash(Entry.Level0Hash) && IsLowerHash(Entry.MipsHash), "an accepted hash is malformed");
        const bool Colours = !Entry.Level0ColoursHash.isEmpty();
        FuzzRequire(Colours == !Entry.MipsColoursHash.isEmpty(), "only one colour hash was accepted");
        FuzzRequire(!Colours || (IsLowerHash(Entry.Level0ColoursHash) && IsLowerHash(Entry.MipsColoursHash)),
                    "an accepted colour hash is malformed");
    }
    // Accepted once, accepted again the same way.
    TManifestEntries Again;
    // A fresh parse into Again must also succeed, and for each of the SlotCount slots its Flag,
    // Trailer and MipsHash must equal the first parse's.
    FuzzRequire(!ParseManifest(Text, Path, Again), "the same text was accepted once and then refused");
    for (int i = 0; i < SlotCount; ++i)
        FuzzRequire(Again[i].Flag == Entries[i].Flag && Again[i].Trailer == Entries[i].Trailer
                        && Again[i].MipsHash == Entries[i].MipsHash,
                    "the same text gave another manifest");
    return 0;
}
