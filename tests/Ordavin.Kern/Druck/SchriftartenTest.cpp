#include <Ordavin.Kern/Druck/PdfEinrichtung.h>
#include <Ordavin.Kern/Druck/Schriftarten.h>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace Ordavin::Kern::Druck;

namespace {

Schriftarten::Verfuegbar Nur(std::initializer_list<const char*> familien) {
    Familienmenge menge;
    for (const char* f : familien)
        menge.insert(QString::fromUtf8(f));
    return [menge](const QString& f) { return menge.contains(f); };
}

} // namespace

TEST(Schriftarten, AufloesenNimmtDenErstenVerfuegbarenKandidaten) {
    struct Fall {
        const char* name;
        Schriftarten::Verfuegbar verfuegbar;
        const char* erwartet;
    };
    const Fall faelle[] = {
        {"Arial", Nur({"Liberation Sans", "Nimbus Sans"}), "Liberation Sans"},
        {"arial", Nur({"liberation sans"}), "Liberation Sans"},
        {"Helvetica", Nur({"Liberation Sans", "TeX Gyre Heros"}), "TeX Gyre Heros"},
        {"Helvetica", Nur({"Liberation Sans"}), "Liberation Sans"},
        // the named families first, then the substitutes of each in turn, then the last resort
        {"Arial, Verdana", Nur({"Verdana", "Liberation Sans"}), "Verdana"},
        {"Arial, Verdana", Nur({"DejaVu Sans", "Nimbus Sans"}), "Nimbus Sans"},
        {"Wingdings", Nur({"Noto Sans", "DejaVu Sans"}), "DejaVu Sans"},
        {"Wingdings, Foo", Nur({}), "Wingdings, Foo"},
        {"  ", Nur({"Arial"}), "  "},
        {"Calibri", Nur({"Carlito", "Arial"}), "Carlito"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Schriftarten::Aufloesen(QString::fromUtf8(f.name), f.verfuegbar),
                  QString::fromUtf8(f.erwartet))
            << f.name;
}

TEST(Schriftarten, MitErsatzHaengtNurInstallierteAbdeckungOhneDoppelAn) {
    EXPECT_EQ(Schriftarten::MitErsatz(QStringLiteral("Verdana"),
                                      Nur({"dejavu sans", "Noto Sans CJK SC", "Symbola"})),
              (QStringList{"DejaVu Sans", "Symbola", "Noto Sans CJK SC"}));
    EXPECT_EQ(Schriftarten::MitErsatz(QStringLiteral("Foo"), Nur({})), QStringList{"Foo"});
}

TEST(Schriftarten, DieInstalliertenFamilienDeckenDieErsatztabelleAb) {
    // The set-up installs the substitutes of the common Windows families.
    const auto& installiert = Schriftarten::LadeInstallierte();
    for (const char* f : {"Liberation Sans", "Liberation Serif", "Liberation Mono", "Carlito", "Caladea",
                          "Nimbus Sans", "TeX Gyre Heros", "DejaVu Sans", "Noto Sans CJK SC"})
        EXPECT_TRUE(installiert.contains(QString::fromUtf8(f))) << f;
    EXPECT_EQ(Schriftarten::MitErsatz(QStringLiteral("Times New Roman")).front(),
              QStringLiteral("Liberation Serif"));
}

TEST(PdfEinrichtung, EinrichtenAusVielenThreadsGelingtEinmal) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] { PdfEinrichtung::Einrichten(); });
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(PdfEinrichtung::IstEingerichtet());
    PdfEinrichtung::Einrichten();
    EXPECT_EQ(PdfEinrichtung::Ersatzschriften().size(), 8);
    EXPECT_EQ(PdfEinrichtung::Ersatzschriften().front(), QStringLiteral("Arial"));
}
