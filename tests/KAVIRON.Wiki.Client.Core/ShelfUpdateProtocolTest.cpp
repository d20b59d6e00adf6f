/*
 * Checks how the HTTP provider turns update queries and downloads into requests, and the answers
 * into offers, file data or a ShelfUpdateException with a failure kind and a German message. The
 * tests set an answer for a path on the local server of an UpdateScene, call the provider, and
 * compare the outcome and often the requests the server recorded. FailureOf turns the expected
 * exception into a value, so kind and text can be checked side by side. The time limit is driven
 * by a manual clock, which must see the call waiting before it is moved.
 */
#include "UpdateTestSupport.h"

#include <KAVIRON.Wiki.Client.Core/Updates/HttpCalls.h>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/JsonReader.h>
#include <gtest/gtest.h>

using namespace RegalTests;
using Updates::HttpCalls;
using Updates::HttpShelfPackUpdateProvider;
using Updates::ShelfUpdateException;
using Updates::ShelfUpdateFailure;

namespace {

// One installed release and fixed client data. The test of the posted JSON compares the whole body
// with these values, so a change here has to be made there as well.
KAVIRON::Wiki::Contracts::Regale::ShelfUpdateRequest Request() {
    KAVIRON::Wiki::Contracts::Regale::ShelfUpdateRequest request;
    request.Installed->push_back(KAVIRON::Wiki::Contracts::Regale::ShelfInstalledRelease{"tcm-kraeuter", 3});
    request.ClientVersion = "2026.12.8.947";
    request.Platform = "KAVIRON.Wiki.Client";
    return request;
}

/// The failure of a call, or a test failure when it succeeds or throws something else.
template <typename F> ShelfUpdateException FailureOf(F call) {
    try {
        call();
    } catch (const ShelfUpdateException& error) {
        return error;
    }
    ADD_FAILURE() << "no ShelfUpdateException";
    // Reached only when the call returned normally. The test is already marked as failed; this
    // placeholder just gives the caller a value, so its remaining checks still run.
    return ShelfUpdateException(ShelfUpdateFailure::Invalid, "");
}

} // namespace

// However many slashes end the base address, one remains before the path, and a base path such as
// /wiki stays in front of it. A base without a scheme is refused with UrlFormatError.
TEST(HttpCalls, JoinsAddressAndPathWithOneSlashAndKeepsTheBasePath) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://wiki.example", "https://wiki.example/api/v1/shelves/updates"},
        {"https://wiki.example/", "https://wiki.example/api/v1/shelves/updates"},
        {"https://wiki.example///", "https://wiki.example/api/v1/shelves/updates"},
        {"https://wiki.example/wiki", "https://wiki.example/wiki/api/v1/shelves/updates"},
        {"https://wiki.example/wiki/", "https://wiki.example/wiki/api/v1/shelves/updates"},
    };
    for (const auto& [base, url] : cases)
        EXPECT_EQ(HttpCalls::Url(base, "/api/v1/shelves/updates"), url) << base;
    EXPECT_THROW(HttpCalls::Url("wiki.example", "/api"), Updates::UrlFormatError);
    EXPECT_EQ(HttpCalls::Capital("das Wiki"), "Das Wiki");
    // The first letter takes two bytes in UTF-8, so changing the case of the first byte alone
    // would not give this result.
    EXPECT_EQ(HttpCalls::Capital("überall"), "Überall");
    EXPECT_EQ(HttpCalls::Capital(""), "");
}

TEST(HttpShelfPackUpdateProvider, PostsTheQueryAsJsonAndReadsTheOffers) {
    UpdateScene scene;
    const auto offer = scene.Offer("tcm-kraeuter", 4);
    scene.Answer({offer});
    HttpShelfPackUpdateProvider provider(scene.options);
    const auto response = provider.GetUpdates(Request(), {});
    // Asserted rather than expected, because the lines below dereference the list and its first
    // element.
    ASSERT_TRUE(response.Shelves);
    ASSERT_EQ(response.Shelves->size(), 1u);
    EXPECT_EQ(*response.Shelves->front(), offer);

    const auto requests = scene.server.Anfragen();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].methode, "POST");
    EXPECT_EQ(requests[0].pfad, UpdatesPath);
    // Comparing the whole text also fixes the order of the members and the absence of spaces, not
    // just the values.
    EXPECT_EQ(requests[0].koerper, R"({"Installed":[{"Code":"tcm-kraeuter","Number":3}],)"
                                   R"("ClientVersion":"2026.12.8.947","Platform":"KAVIRON.Wiki.Client"})");
}

// The status alone decides the failure kind, while the body can only replace the message. For
// example, 503 with a usable detail text stays Unavailable but shows that text instead of the
// standard sentence.
TEST(HttpShelfPackUpdateProvider, StatusCodesAndDetailTextsBecomeTheirFailures) {
    UpdateScene scene;
    HttpShelfPackUpdateProvider provider(scene.options);
    struct Case {
        int status;
        std::string body;
        ShelfUpdateFailure failure;
        std::string message;
    };
    // A detail text is used when it is a string with something left after trimming: "  Wartung bis
    // 14 Uhr. " loses its outer spaces. A body that is not JSON, a number as detail, a blank
    // detail and one of 70000 characters all fall back to the standard sentence. 402 stands for a
    // refusal without a kind of its own and gives Invalid, whereas 429 counts as temporary like
    // the 5xx codes.
    const std::vector<Case> cases = {
        {401, "", ShelfUpdateFailure::Unauthorized, "Das Wiki hat die Anfrage abgelehnt (Status 401)."},
        {403, "nein", ShelfUpdateFailure::Rejected, "Das Wiki hat die Anfrage abgelehnt (Status 403)."},
        {404, "", ShelfUpdateFailure::NotFound, "Die Ausgabe ist nicht mehr lieferbar."},
        {410, "", ShelfUpdateFailure::NotFound, "Die Ausgabe ist nicht mehr lieferbar."},
        {402, "", ShelfUpdateFailure::Invalid, "Das Wiki hat die Anfrage abgelehnt (Status 402)."},
        {429, "", ShelfUpdateFailure::Unavailable,
         "Das Wiki ist gerade nicht erreichbar; es wird später erneut versucht."},
        {500, "", ShelfUpdateFailure::Unavailable,
         "Das Wiki ist gerade nicht erreichbar; es wird später erneut versucht."},
        {503, R"({"detail":"  Wartung bis 14 Uhr. "})", ShelfUpdateFailure::Unavailable,
         "Wartung bis 14 Uhr."},
        {401, R"({"detail":"Lizenz abgelaufen"})", ShelfUpdateFailure::Unauthorized, "Lizenz abgelaufen"},
        {503, R"({"detail":12})", ShelfUpdateFailure::Unavailable,
         "Das Wiki ist gerade nicht erreichbar; es wird später erneut versucht."},
        {503, R"({"detail":"   "})", ShelfUpdateFailure::Unavailable,
         "Das Wiki ist gerade nicht erreichbar; es wird später erneut versucht."},
        {503, R"({"detail":")" + std::string(70000, 'x') + R"("})", ShelfUpdateFailure::Unavailable,
         "Das Wiki ist gerade nicht erreichbar; es wird später erneut versucht."},
    };
    for (const auto& c : cases) {
        // Each case sets a new answer for the same path and uses the same provider, so an earlier
        // failure must not affect the next call.
        scene.server.Antworte(UpdatesPath, {c.status, c.body, {}});
        const auto error = FailureOf([&] { provider.GetUpdates(Request(), {}); });
        EXPECT_EQ(error.Failure(), c.failure) << c.status;
        EXPECT_EQ(std::string(error.what()), c.message) << c.status;
    }
}

TEST(HttpShelfPackUpdateProvider, UnusableAnswersAndAMissingOrUnreachableServiceFail) {
    UpdateScene scene;
    HttpShelfPackUpdateProvider provider(scene.options);
    // The text null is valid JSON but holds no answer object, so it is reported as empty rather
    // than as unreadable.
    scene.server.Antworte(UpdatesPath, {200, "null", {}});
    auto error = FailureOf([&] { provider.GetUpdates(Request(), {}); });
    EXPECT_EQ(error.Failure(), ShelfUpdateFailure::Invalid);
    EXPECT_STREQ(error.what(), "Die Antwort von das Wiki ist leer.");

    // Here the JSON is well formed, but a word stands where the release number belongs; the whole
    // answer is then refused.
    scene.server.Antworte(UpdatesPath, {200, R"({"Shelves":[{"Number":"zwölf"}]})", {}});
    error = FailureOf([&] { provider.GetUpdates(Request(), {}); });
    EXPECT_EQ(error.Failure(), ShelfUpdateFailure::Invalid);
    EXPECT_STREQ(error.what(), "Die Antwort von das Wiki ist nicht lesbar.");

    // An answer without the member has no offers; one with null has none either (the run decides).
    scene.server.Antworte(UpdatesPath, {200, R"({"Unavailable":[]})", {}});
    EXPECT_EQ(provider.GetUpdates(Request(), {}).Shelves->size(), 0u);

    // The count taken here is compared after the call, to show that a blank address is refused
    // without a request being sent.
    const auto before = scene.server.Anfragen().size();
    auto options = scene.options;
    options.WikiBaseUrl = "  ";
    error = FailureOf([&] { HttpShelfPackUpdateProvider(options).GetUpdates(Request(), {}); });
    EXPECT_EQ(error.Failure(), ShelfUpdateFailure::Invalid);
    EXPECT_STREQ(error.what(), "Die Adresse des Wikis ist nicht eingerichtet.");
    EXPECT_EQ(scene.server.Anfragen().size(), before);

    std::string closed;
    {
        // The server lives only within this block. Its address is well formed, but nothing listens
        // there afterwards, so the failure is Unavailable, not Invalid as for the blank address.
        Testnetz::TestHttpServer gone;
        closed = gone.Basis();
    }
    options.WikiBaseUrl = closed;
    error = FailureOf([&] { HttpShelfPackUpdateProvider(options).GetUpdates(Request(), {}); });
    EXPECT_EQ(error.Failure(), ShelfUpdateFailure::Unavailable);
    EXPECT_STREQ(error.what(), "Das Wiki ist nicht erreichbar. Bitte die Internetverbindung prüfen; es wird "
                               "später erneut versucht.");
}

// Covers the two ways a held answer can end: the provider's own limit becomes an Unavailable
// failure, while a stop by the caller comes out as OperationCanceled, so that callers can tell
// them apart.
TEST(HttpShelfPackUpdateProvider, TheQueryLimitRunsOnTheClockAndEndsASlowAnswer) {
    auto clock = std::make_shared<ManualClock>();
    UpdateScene scene;
    scene.options.RequestTimeout = std::chrono::seconds(60);
    scene.server.Antworte(UpdatesPath, {200, R"({"Shelves":[]})", {}});
    scene.server.StockenNach(UpdatesPath, 3);
    HttpShelfPackUpdateProvider provider(scene.options, clock);
    std::optional<ShelfUpdateException> error;
    std::thread query([&] { error = FailureOf([&] { provider.GetUpdates(Request(), {}); }); });
    // The limit has to be waiting on the manual clock before the clock moves; otherwise it would
    // be counted from the later time and the steps of 59 and 1 seconds would not reach it.
    ASSERT_TRUE(clock->WaitForSleepers(1));
    // The server holds the answer before the time runs.
    ASSERT_TRUE(Eventually([&] { return scene.server.Anfragen().size() == 1; }));
    clock->Advance(std::chrono::seconds(59));
    EXPECT_FALSE(error);
    // Measured in real time: once the 60th second of the manual clock is reached, the call has to
    // end promptly although the server still holds the answer.
    const auto started = std::chrono::steady_clock::now();
    clock->Advance(std::chrono::seconds(1));
    // Joining first makes the value written by the query thread ready to be read here.
    query.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Failure(), ShelfUpdateFailure::Unavailable);
    EXPECT_STREQ(error->what(), "Das Wiki antwortet nicht; es wird später erneut versucht.");

    // The caller's own stop passes as it is.
    scene.server.StockenNach(UpdatesPath, 3);
    std::stop_source stop;
    std::thread canceller([&] {
        // The query that timed out was request 1, so a count of 2 means the second query has
        // reached the server and the stop meets a call in progress.
        Eventually([&] { return scene.server.Anfragen().size() == 2; });
        stop.request_stop();
    });
    try {
        provider.GetUpdates(Request(), stop.get_token());
        // Getting here means the query returned an answer despite the stop. The empty handler
        // below is the expected way out; a stop wrapped in another exception lands in the last
        // handler and fails the test.
        ADD_FAILURE() << "no stop";
    } catch (const Velmora::Core::OperationCanceled&) {
    } catch (const std::exception& error) {
        ADD_FAILURE() << "instead of the stop: " << error.what();
    }
    // Must be reached on each way out of the block above, since destroying a thread that is still
    // joinable ends the process.
    canceller.join();
}

// A resumed download sends the position as Range and the entity tag as If-Range, so the rest is
// delivered only if the file is still the same one. Start tells the caller where the delivered
// data begins.
TEST(HttpShelfPackUpdateProvider, DownloadsAskForTheRestWithRangeAndIfRange) {
    UpdateScene scene;
    const auto offer = scene.Offer("tcm-kraeuter", 4);
    HttpShelfPackUpdateProvider provider(scene.options);
    // The tag is the file's SHA-256 in double quotes, as entity tags are written in HTTP; the
    // quotes are part of the value compared below.
    auto download = provider.Download(offer, 400, std::string("\"" + *offer.Sha256 + "\""), {});
    EXPECT_EQ(download.Start, 400);
    EXPECT_EQ(download.TotalLength, offer.Size);
    EXPECT_EQ(download.ETag, "\"" + *offer.Sha256 + "\"");
    std::string body;
    char buffer[4096];
    // Read returns the number of bytes it placed in the buffer, and zero ends the loop. The result
    // must equal the file without its first 400 bytes.
    while (const auto n = download.Content->Read(buffer, {}))
        body.append(buffer, n);
    download.Dispose();
    EXPECT_EQ(body, UpdateScene::Bytes("tcm-kraeuter", 4).substr(400));
    auto requests = scene.FileRequests(offer);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].bereich, "bytes=400-");
    EXPECT_EQ(requests[0].wennBereich, "\"" + *offer.Sha256 + "\"");

    // Without an entity tag, or from the start, the whole file is asked for.
    for (const auto& [position, tag] : std::vector<std::pair<std::int64_t, std::optional<std::string>>>{
             {400, std::nullopt}, {400, ""}, {0, "\"x\""}}) {
        // Position 400 without a usable tag cannot be tied to the same file, so no Range is sent
        // and Start comes back as 0: the caller has to write from the beginning, not append at
        // 400.
        download = provider.Download(offer, position, tag, {});
        EXPECT_EQ(download.Start, 0);
        EXPECT_EQ(download.TotalLength, offer.Size);
        download.Dispose();
        EXPECT_EQ(scene.FileRequests(offer).back().bereich, "");
    }
}

TEST(HttpShelfPackUpdateProvider, RefusesFileAddressesOtherThanHttpAndHttpsAndRedirectsToHttp) {
    UpdateScene scene;
    HttpShelfPackUpdateProvider provider(scene.options);
    auto offer = scene.Offer("tcm-kraeuter", 4);
    // Another scheme, a path without a host, an empty text and plain words: all are refused before
    // a request is made, as the empty request list below confirms.
    for (const std::string url : {"ftp://127.0.0.1/x.regal", "/dateien/x.regal", "", "nicht absolut"}) {
        offer.FileUrl = url;
        const auto error = FailureOf([&] { provider.Download(offer, 0, std::nullopt, {}); });
        EXPECT_EQ(error.Failure(), ShelfUpdateFailure::Invalid) << url;
        EXPECT_STREQ(error.what(), "Das Wiki hat keine gültige Adresse für die Datei geliefert.") << url;
    }
    EXPECT_TRUE(scene.server.Anfragen().empty());

    // A redirect may lead to https only.
    scene.server.Antworte("/umleitung",
                          {302, "", {"Location: " + scene.server.Basis() + "dateien/" + *offer.FileName}});
    // The first address is plain http and is accepted; only the redirect target breaks the rule.
    // It names the offer's own file, so zero requests for that file show that the redirect was not
    // followed.
    offer.FileUrl = scene.server.Basis() + "umleitung";
    const auto error = FailureOf([&] { provider.Download(offer, 0, std::nullopt, {}); });
    EXPECT_EQ(error.Failure(), ShelfUpdateFailure::Unavailable);
    EXPECT_EQ(scene.FileRequests(offer).size(), 0u);

    // A download maps 410 to the same kind and message as a query does.
    scene.server.Antworte("/weg", {410, "", {}});
    offer.FileUrl = scene.server.Basis() + "weg";
    const auto gone = FailureOf([&] { provider.Download(offer, 0, std::nullopt, {}); });
    EXPECT_EQ(gone.Failure(), ShelfUpdateFailure::NotFound);
    EXPECT_STREQ(gone.what(), "Die Ausgabe ist nicht mehr lieferbar.");
}

// A broken or hostile service cannot fill the memory: an answer beyond the limit ends with a clear
// failure, whether it announces its length or not.
TEST(HttpShelfPackUpdateProvider, AnAnswerBeyondTheLimitIsNotReadFurther) {
    UpdateScene scene;
    HttpShelfPackUpdateProvider provider(scene.options);
    std::string huge = R"({"Shelves":[)";
    // Spaces keep the JSON valid, so length is the only reason to refuse it. With 12 characters
    // before them and 2 after, the text is 14 bytes over the limit.
    huge.append(HttpCalls::AnswerLimit, ' ');
    huge += "]}";
    for (const bool withLength : {true, false}) {
        SCOPED_TRACE(withLength);
        Testnetz::TestHttpServer::Antwort answer{200, huge, {"Content-Type: application/json"}};
        // Without an announced length the provider can notice the excess only by counting while it
        // reads, so both ways are tried.
        answer.ohneLaenge = !withLength;
        scene.server.Antworte(UpdatesPath, answer);
        const auto error = FailureOf([&] { provider.GetUpdates(Request(), {}); });
        EXPECT_EQ(error.Failure(), ShelfUpdateFailure::Invalid);
        EXPECT_STREQ(error.what(), "Das Wiki hat eine zu große Antwort geschickt.");
    }
    // Just within the limit it is read.
    scene.server.Antworte(UpdatesPath, {200, huge.substr(0, HttpCalls::AnswerLimit - 2) + "]}", {}});
    EXPECT_EQ(provider.GetUpdates(Request(), {}).Shelves->size(), 0u);
}
