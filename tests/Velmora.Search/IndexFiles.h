#pragma once

// Test files made by SQL: a folder per test, and raw SQLite access that bypasses the library so that
// the shapes a test needs (foreign tables, old layouts, damage) are written exactly as meant.
#include <Velmora.Search/IndexWriter.h>
#include <atomic>
#include <exception>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace IndexFiles {

namespace fs = std::filesystem;

/// A fresh folder per test, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::temp_directory_path() / ("velmora-search-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(counter++) + "-" + (info ? info->name() : "x"));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

/// A raw connection for arranging and inspecting files.
class RawDb {
public:
    explicit RawDb(const std::string& path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("open failed: ") + sqlite3_errmsg(db_));
    }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;
    ~RawDb() { sqlite3_close_v2(db_); }

    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error("SQL failed: " + message + " in " + sql);
        }
    }
    /// Each row's columns joined by "|", NULL as "NULL".
    std::vector<std::string> Rows(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("prepare failed: ") + sqlite3_errmsg(db_) + " in " + sql);
        std::vector<std::string> rows;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                if (i > 0)
                    row += "|";
                const auto* text = sqlite3_column_text(statement, i);
                row += text ? reinterpret_cast<const char*>(text) : "NULL";
            }
            rows.push_back(row);
        }
        sqlite3_finalize(statement);
        return rows;
    }
    std::string Scalar(const std::string& sql) {
        const auto rows = Rows(sql);
        return rows.empty() ? "" : rows.front();
    }
    /// Everything in sqlite_master, so a test can tell that a file was not changed.
    std::vector<std::string> Catalog() {
        return Rows("SELECT type, name, sql FROM sqlite_master ORDER BY name");
    }
    sqlite3* Handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

inline std::vector<std::string> CatalogOf(const std::string& path) {
    RawDb db(path);
    return db.Catalog();
}

/// The message of an exception that `action` throws, as type E; fails the test otherwise.
template <typename E, typename F> std::string MessageOf(F&& action) {
    try {
        action();
    } catch (const E& error) {
        return error.what();
    } catch (const std::exception& other) {
        ADD_FAILURE() << "unexpected exception: " << other.what();
        return {};
    }
    ADD_FAILURE() << "no exception";
    return {};
}

inline Velmora::Search::IndexWriterSettings Settings(const std::string& path,
                                                     Velmora::Search::IndexOptions options = {}) {
    Velmora::Search::IndexWriterSettings settings;
    settings.DatabasePath = path;
    settings.Options = std::move(options);
    return settings;
}

inline Velmora::Search::FieldConfig Field(std::string name, float weight = 1.0f, bool stored = true) {
    return Velmora::Search::FieldConfig{std::move(name), true, weight, stored};
}

/// The default document type with the fields title and body.
inline Velmora::Search::FieldLists TitleAndBody() {
    return {{"default", {Field("title", 5), Field("body")}}};
}

} // namespace IndexFiles
