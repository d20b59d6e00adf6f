/*
 * Downloads from a loopback server that can break off, ignore ranges or answer with errors, and
 * checks what ends up in the target file. The file itself is the memory between two attempts: its
 * size decides where the next request starts. The last tests cover the URL rules that are applied
 * before a connection is made.
 */
#include "TestHttpServer.h"
#include "Testhilfen.h"

#include <Velmora.Core/Cancellation.h>
#include <Velmora.Selbstupdate/Paket/HttpDownloader.h>
#include <Velmora.Selbstupdate/Paket/PackageErrors.h>
#include <Velmora.Selbstupdate/Paket/Url.h>
#include <gtest/gtest.h>

using namespace Velmora::Selbstupdate;
using namespace Velmora::Selbstupdate::Test;
using Paket::HttpDownloader;
using Paket::HttpError;

namespace {

// The pattern repeats after 251 bytes, and 100000 is no multiple of 251. A rest appended from the
// wrong offset therefore gives different content and not just a file of the right length.
std::string Paketinhalt() {
    std::string inhalt;
    for (int i = 0; i < 300000; ++i)
        inhalt += static_cast<char>(i * 7 % 251);
    return inhalt;
}

constexpr auto Grenze = std::chrono::seconds(20);

} // namespace

TEST(HttpDownloader, ResumesABrokenDownloadWithARangeRequest) {
    TestHttpServer server;
    const auto inhalt = Paketinhalt();
    server.Setze("/p.zip", inhalt);
    server.AbbrechenNach("/p.zip", 100000);
    Testordner ordner;
    const auto ziel = ordner.Pfad() / "p.zip.partial";
    HttpDownloader lader;

    // The server breaks off after 100000 of 300000 bytes, which has to surface as an error and not
    // as a short file.
    EXPECT_THROW(lader.DownloadFile(server.Basis() + "p.zip", ziel, {}, Grenze), HttpError);
    EXPECT_EQ(DateiLesen(ziel), inhalt.substr(0, 100000)) << "what arrived stays for the next attempt";

    std::vector<int> fortschritt;
    lader.DownloadFile(
        server.Basis() + "p.zip", ziel, [&](int prozent) { fortschritt.push_back(prozent); }, Grenze);
    EXPECT_EQ(DateiLesen(ziel), inhalt);
    const auto anfragen = server.Anfragen();
    ASSERT_EQ(anfragen.size(), 2u);
    EXPECT_EQ(anfragen[0].bereich, "");
    // The range starts at the size of the partial file and is open at its end. The first request
    // had no range because there was no file yet.
    EXPECT_EQ(anfragen[1].bereich, "bytes=100000-");
    ASSERT_FALSE(fortschritt.empty());
    // 100000 of 300000 bytes is 33 percent, so a first value below that would mean that only the
    // new bytes are counted.
    EXPECT_GE(fortschritt.front(), 33) << "progress counts the bytes that were already there";
    EXPECT_EQ(fortschritt.back(), 100);
}

TEST(HttpDownloader, StartsAfreshWhenTheServerSendsTheWholeFileOrCannotServeTheRest) {
    const auto inhalt = Paketinhalt();
    // Without ranges the server sends the whole file, which must replace the 5000 bytes and not
    // follow them. In the other case the file on disk is 10 bytes longer than the package, so no
    // range can start at its end and the download has to begin again at zero.
    const struct {
        const char* name;
        std::string vorhanden;
        bool ohneBereiche;
    } faelle[] = {
        {"Server ohne Bereiche", inhalt.substr(0, 5000), true},
        {"Teil anderer Herkunft, länger als die Datei", std::string(inhalt.size() + 10, 'x'), false},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        TestHttpServer server;
        server.Setze("/p.zip", inhalt);
        server.OhneBereiche(fall.ohneBereiche);
        Testordner ordner;
        DateiSchreiben(ordner.Pfad() / "p", fall.vorhanden);
        HttpDownloader().DownloadFile(server.Basis() + "p.zip", ordner.Pfad() / "p", {}, Grenze);
        EXPECT_EQ(DateiLesen(ordner.Pfad() / "p"), inhalt);
    }
}

TEST(HttpDownloader, ReportsErrorAnswersWithTheirStatusAndKeepsTheErrorPageOutOfTheFile) {
    TestHttpServer server;
    Testordner ordner;
    try {
        HttpDownloader().DownloadFile(server.Basis() + "fehlt.zip", ordner.Pfad() / "f", {}, Grenze);
        FAIL();
    } catch (const HttpError& e) {
        EXPECT_EQ(e.StatusCode(), 404);
        EXPECT_EQ(e.ErrorKind(), HttpError::Kind::Status);
    }
    // The body of the 404 answer must not land here, or a later attempt would take it for the
    // start of the package and resume after it.
    EXPECT_EQ(DateiLesen(ordner.Pfad() / "f"), "");
}

TEST(HttpDownloader, AStopRequestCancelsTheDownload) {
    TestHttpServer server;
    server.Setze("/p.zip", Paketinhalt());
    // The stop is requested before the download starts, so the outcome does not depend on timing.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(HttpDownloader().DownloadBytes(server.Basis() + "p.zip", Grenze, stop.get_token()),
                 Velmora::Core::OperationCanceled);
}

TEST(HttpDownloader, LoadsOnlyOverHttpsOrFromTheLoopbackAddress) {
    // The scheme is compared without regard to case. Plain HTTP is allowed only with a literal
    // loopback address; "localhost" is a name that has to be resolved first and is refused.
    const struct {
        const char* url;
        bool erlaubt;
    } faelle[] = {
        {"https://updates.example/programm/", true},
        {"HTTPS://updates.example/", true},
        {"http://127.0.0.1:8080/feed/", true},
        {"http://[::1]:8080/feed/", true},
        {"http://updates.example/", false},
        {"http://localhost/", false},
        {"ftp://updates.example/", false},
        {"file:///etc/passwd", false},
        {"updates.example/feed/", false},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.url);
        EXPECT_EQ(Paket::IsPermittedUpdateUrl(fall.url), fall.erlaubt);
    }
    // Refused before any connection is tried.
    EXPECT_THROW(HttpDownloader().DownloadBytes("http://updates.example/x", Grenze), HttpError);
}

TEST(Url, ResolvesFileNamesAgainstTheFeedBase) {
    EXPECT_EQ(Paket::ResolveUrl("https://a.example/programm/linux-x64/", "releases.linux-x64.json"),
              "https://a.example/programm/linux-x64/releases.linux-x64.json");
    // The base ends in a slash, so "linux-x64" counts as a folder and ".." removes just that one.
    EXPECT_EQ(Paket::ResolveUrl("https://a.example/programm/linux-x64/", "../x.zip"),
              "https://a.example/programm/x.zip");
    // The host comes back without scheme, port and path.
    EXPECT_EQ(Paket::UrlHost("https://updates.example:8443/x/"), "updates.example");
    EXPECT_FALSE(Paket::IsAbsoluteUrl("/"));
    EXPECT_FALSE(Paket::IsAbsoluteUrl("kein url"));
}
