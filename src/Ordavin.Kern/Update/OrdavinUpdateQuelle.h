#pragma once

#include "IUpdateQuelle.h"

#include <Velmora.Selbstupdate/Aktivitaet.h>
#include <Velmora.Selbstupdate/UpdateDienst.h>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace Ordavin::Kern::Update {

/// The update source of the installed desktop program, around an update service. While the program's
/// window is open it holds a job token, so that the service applies an update automatically only
/// when the user asks for it (or at the next start).
class OrdavinUpdateQuelle : public IUpdateQuelle {
public:
    /// `programmBeenden` arranges the desktop program's forced end with exit code 0 on its UI thread
    /// and returns at once; the service calls it after handing an update to the updater.
    explicit OrdavinUpdateQuelle(std::function<void()> programmBeenden);
    ~OrdavinUpdateQuelle() override;

    Velmora::Selbstupdate::UpdateStatus Status() const override;
    void JetztPruefen() override;
    void JetztEinspielen() override;

    /// Stops the service (waiting at most 2 seconds) and releases the job token. Once.
    void Dispose();

private:
    // What the delayed take-back of the token shares with this object; it may outlive it.
    struct Token {
        std::mutex sperre;
        std::unique_ptr<Velmora::Selbstupdate::Aktivitaet::Ende> ende;
        bool einspielenGewuenscht = false;
    };

    void NachStatus(const Velmora::Selbstupdate::UpdateStatus& status);

    std::unique_ptr<Velmora::Selbstupdate::UpdateDienst> dienst_;
    std::shared_ptr<Token> token_ = std::make_shared<Token>();
    std::size_t abo_ = 0;
    bool aktiv_ = false;
    std::once_flag entsorgt_;
};

} // namespace Ordavin::Kern::Update
