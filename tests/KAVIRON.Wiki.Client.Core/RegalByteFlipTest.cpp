#include "RegalTestSupport.h"

#include <KAVIRON.Wiki.Client.Core/Regale/RegalException.h>
#include <KAVIRON.Wiki.Client.Core/Regale/RegalReader.h>
#include <RegalGenerator.h>
#include <Velmora.Search/SearchBuilder.h>
#include <random>
#include <set>

namespace {

using KAVIRON::Wiki::Client::Core::Regale::RegalException;
using KAVIRON::Wiki::Client::Core::Regale::RegalReader;

bool IsReaderMessage(const std::string& message) {
    static const std::set<std::string> fixed = {
        "Die Datei ist keine Regalausgabe.",
        "Die Regalausgabe ist beschädigt oder unvollständig.",
        "In der Regalausgabe fehlen die Einstellungen.",
    };
    return fixed.contains(message) || (message.starts_with("Die Regalausgabe hat das neuere Format ") &&
                                       message.ends_with("; bitte die Bibliothek aktualisieren."));
}

// Copies of a shelf with a few random bytes changed either open or are refused with one of the reader's
// German messages; whatever opens can be read and searched without a crash (a failing query is fine).
// Half of the copies are changed within the first pages, where the header, the schema and the meta rows
// lie; the other half anywhere in the file.
TEST(RegalByteFlips, DamagedCopiesOpenOrAreRefusedWithTheReadersMessage) {
    RegalTests::TempFolder folder;
    const auto original = folder.File("original-1.regal");
    // Sections, profiles and source titles are left out of the catalog: they are read like every other
    // member, and three hundred readings of them would only cost time.
    auto content = TestRegale::Erzeugen();
    content.Katalog.Sections->clear();
    content.Katalog.Profiles->clear();
    content.Katalog.NameSourceTitles->clear();
    TestRegale::Schreiben(content, original);
    const auto bytes = RegalTests::ReadBytes(original);
    ASSERT_GT(bytes.size(), 16384u);

    std::mt19937 random(20261216);
    int opened = 0;
    int refused = 0;
    for (int copy = 0; copy < 300; ++copy) {
        auto changed = bytes;
        const std::size_t range = copy % 2 == 0 ? 3 * 4096 : changed.size();
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int f = 0; f < flips; ++f)
            changed[random() % range] ^= static_cast<char>(1 << (random() % 8));
        const auto path = folder.File("kopie-" + std::to_string(copy) + ".regal");
        RegalTests::WriteBytes(path, changed);

        std::unique_ptr<RegalReader> reader;
        try {
            reader = RegalReader::Oeffnen(path);
        } catch (const RegalException& error) {
            EXPECT_TRUE(IsReaderMessage(error.what())) << "copy " << copy << ": " << error.what();
            ++refused;
            continue;
        }
        ++opened;
        try {
            reader->Buecher();
        } catch (const std::exception&) {
        }
        try {
            const auto heads = reader->ArtikelKoepfe();
            if (!heads.empty())
                reader->Artikel(heads.back().DokumentId);
        } catch (const std::exception&) {
        }
        try {
            reader->VerweisNamen();
        } catch (const std::exception&) {
        }
        try {
            const auto engine = reader->Suche();
            engine->Find().Match("ginseng").Run();
            engine->Dispose();
        } catch (const std::exception&) {
        }
    }
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
