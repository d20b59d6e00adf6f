/*
 * Tests how messages of the MongoDB C driver become lines of the program's log. The first test
 * checks the mapping from level, domain and text to an optional line on its own. The second
 * installs the handler in the running process, sends two probe messages and a command to a port
 * where nobody answers, and compares what reached the two standard outputs. For that, a capture
 * object points a file descriptor at a temporary file and gives the text back once it has been
 * ended.
 */
#include "Einrichtungsprobe.h"

#include <Ordavin.Kern/Datenbank/MongoVerbindung.h>
#include <Ordavin.Kern/Datenbank/Warnung.h>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using Ordavin::Kern::Datenbank::MongoProtokollzeile;

// What the process writes to one of its standard outputs meanwhile, by the descriptor itself.
class Mitschnitt {
public:
    explicit Mitschnitt(int fd) : fd_(fd) {
        // Text still buffered in stdio belongs to the time before the capture; unflushed, it would
        // come out later and land in the temporary file.
        std::fflush(nullptr);
        datei_ = std::tmpfile();
        gesichert_ = ::dup(fd_);
        ::dup2(::fileno(datei_), fd_);
    }
    // A copy would restore and close the same descriptor and file a second time.
    Mitschnitt(const Mitschnitt&) = delete;
    Mitschnitt& operator=(const Mitschnitt&) = delete;
    ~Mitschnitt() { Beenden(); }
    std::string Beenden() {
        // A valid saved descriptor means the capture is still running. It becomes -1 below, so a
        // later call, such as the one from the destructor, returns the stored text and leaves the
        // descriptors alone.
        if (gesichert_ >= 0) {
            std::fflush(nullptr);
            ::dup2(gesichert_, fd_);
            ::close(gesichert_);
            gesichert_ = -1;
            // The redirected descriptor shares its file offset with datei_, and after the writing
            // that offset stands at the end.
            std::rewind(datei_);
            char puffer[4096];
            for (std::size_t n; (n = std::fread(puffer, 1, sizeof puffer, datei_)) > 0;)
                text_.append(puffer, n);
            std::fclose(datei_);
        }
        return text_;
    }

private:
    int fd_;
    int gesichert_ = -1;
    std::FILE* datei_ = nullptr;
    std::string text_;
};

} // namespace

TEST(MongoProtokoll, ErrorsAndWarningsBecomeLinesOfTheProgramsLogTheRestIsDropped) {
    const struct {
        mongoc_log_level_t Stufe;
        std::optional<std::string> Zeile;
    } faelle[] = {
        {MONGOC_LOG_LEVEL_ERROR, "Fehler: Datenbank-Client (cluster): kaputt"},
        {MONGOC_LOG_LEVEL_CRITICAL, "Fehler: Datenbank-Client (cluster): kaputt"},
        {MONGOC_LOG_LEVEL_WARNING, "Warnung: Datenbank-Client (cluster): kaputt"},
        {MONGOC_LOG_LEVEL_MESSAGE, std::nullopt},
        {MONGOC_LOG_LEVEL_INFO, std::nullopt},
        {MONGOC_LOG_LEVEL_DEBUG, std::nullopt},
        {MONGOC_LOG_LEVEL_TRACE, std::nullopt},
    };
    for (const auto& fall : faelle)
        EXPECT_EQ(MongoProtokollzeile(fall.Stufe, "cluster", "kaputt"), fall.Zeile) << fall.Stufe;
}

TEST(MongoProtokoll, AServerThatDoesNotAnswerLeavesNothingOnStandardOutput) {
    const auto port = Ordavin::Kern::Test::FreierTestport();
    auto uri = Ordavin::Kern::Datenbankrechner::DatenbankrechnerEinrichtung::Einstellungen(port, std::nullopt,
                                                                                           std::nullopt);
    // Gives up after 1.5 seconds instead of the driver's default of 30, which keeps the test
    // short.
    mongoc_uri_set_option_as_int32(uri.get(), MONGOC_URI_SERVERSELECTIONTIMEOUTMS, 1500);
    Mitschnitt aus(STDOUT_FILENO);
    Mitschnitt fehler(STDERR_FILENO);
    // Other tests of this process may have changed the handler; the program sets its own at its start.
    {
        const Ordavin::Kern::Datenbank::MongoVerbindung verbindung(uri.get());
        Ordavin::Kern::Datenbank::MongoProtokollEinrichten();
        mongoc_log(MONGOC_LOG_LEVEL_DEBUG, "monitor", "Probe: Failed to connect");
        mongoc_log(MONGOC_LOG_LEVEL_WARNING, "monitor", "Probe: Warnung");
        try {
            verbindung.Befehl("admin", Ordavin::Kern::Datenbank::BsonDokument::AusJson(R"({"ping": 1})"), {});
        } catch (const std::exception&) {
            // Nobody answers: that is the point.
        }
    }
    // The connection is already destroyed here, so anything written while it closed is part of the
    // captured text.
    const auto ausgabe = aus.Beenden();
    const auto fehlerausgabe = fehler.Beenden();
    EXPECT_EQ(ausgabe, "");
    EXPECT_EQ(fehlerausgabe.find("DEBUG"), std::string::npos) << fehlerausgabe;
    EXPECT_EQ(fehlerausgabe.find("Failed to connect"), std::string::npos) << fehlerausgabe;
    // The warning has to arrive, which also proves that the capture works and that the two missing
    // texts above were really dropped.
    EXPECT_NE(fehlerausgabe.find("Warnung: Datenbank-Client (monitor): Probe: Warnung\n"), std::string::npos)
        << fehlerausgabe;
}
