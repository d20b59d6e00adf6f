#pragma once

#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace Ordavin::Test {

/// A local system account of the test's own, made with useradd and removed again with userdel; only
/// root can make one.
class Fremdkonto {
public:
    Fremdkonto() {
        const std::string name = "ordtest" + std::to_string(::getpid() % 100000);
        const std::string befehl =
            "useradd --system --no-create-home --shell /usr/sbin/nologin " + name + " >/dev/null 2>&1";
        if (::geteuid() != 0 || std::system(befehl.c_str()) != 0)
            return;
        name_ = name;
        if (const auto* eintrag = ::getpwnam(name.c_str())) {
            uid_ = eintrag->pw_uid;
            gid_ = eintrag->pw_gid;
        }
    }
    Fremdkonto(const Fremdkonto&) = delete;
    Fremdkonto& operator=(const Fremdkonto&) = delete;
    ~Fremdkonto() {
        if (!name_.empty())
            std::system(("userdel " + name_ + " >/dev/null 2>&1").c_str());
    }
    bool Da() const { return uid_ != 0; }
    const std::string& Name() const { return name_; }
    uid_t Uid() const { return uid_; }
    gid_t Gid() const { return gid_; }

private:
    std::string name_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

/// The ordinary account a test writes as: as root a `Fremdkonto` of the test's own, otherwise the account
/// the test runs as, which is an ordinary one already.
class GewoehnlichesKonto {
public:
    /// False only where root could not make an account; the test then skips.
    bool Da() const { return ::geteuid() != 0 || fremd_.Da(); }

    /// Gives the folders and files at and below `pfad` to the account, so that it may write there;
    /// links stay whose they are, as if another account had put them there.
    void Uebergeben(const std::filesystem::path& pfad) const {
        if (!fremd_.Da())
            return;
        Geben(pfad);
        for (const auto& eintrag : std::filesystem::recursive_directory_iterator(pfad))
            if (!eintrag.is_symlink())
                Geben(eintrag.path());
    }

    /// While it lives, this whole process (every thread) acts with the account's rights: its user and
    /// group, and no other groups. A test process runs one test, so nothing else runs with them.
    class Rechte {
    public:
        explicit Rechte(const GewoehnlichesKonto& konto) {
            if (!konto.fremd_.Da())
                return;
            gruppen_.resize(static_cast<std::size_t>(::getgroups(0, nullptr)));
            if (::getgroups(static_cast<int>(gruppen_.size()), gruppen_.data()) < 0)
                throw std::runtime_error("getgroups fehlgeschlagen");
            const gid_t gruppe = konto.fremd_.Gid();
            if (::setgroups(1, &gruppe) != 0 || ::setegid(gruppe) != 0 || ::seteuid(konto.fremd_.Uid()) != 0)
                throw std::runtime_error("Wechsel zum zweiten Konto fehlgeschlagen");
            gewechselt_ = true;
        }
        Rechte(const Rechte&) = delete;
        Rechte& operator=(const Rechte&) = delete;
        ~Rechte() {
            // Root's saved user id lets it take its rights back.
            if (gewechselt_ && (::seteuid(0) != 0 || ::setegid(0) != 0 ||
                                ::setgroups(gruppen_.size(), gruppen_.data()) != 0))
                std::abort();
        }

    private:
        bool gewechselt_ = false;
        std::vector<gid_t> gruppen_;
    };

private:
    void Geben(const std::filesystem::path& pfad) const {
        if (::lchown(pfad.c_str(), fremd_.Uid(), fremd_.Gid()) != 0)
            throw std::runtime_error("lchown fehlgeschlagen: " + pfad.string());
    }

    Fremdkonto fremd_;
};

} // namespace Ordavin::Test
