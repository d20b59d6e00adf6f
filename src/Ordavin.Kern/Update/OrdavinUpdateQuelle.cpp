/*
 * Wraps an update service and decides when it sees the open window as running work. The
 * constructor takes a job token before starting the service; JetztEinspielen() gives it up so that
 * an update can be applied, and NachStatus() arranges its return if the program is still there
 * afterwards. Token state is shared between threads and guarded by its own mutex.
 */
#include "OrdavinUpdateQuelle.h"

#include <Velmora.Core/ThreadPool.h>
#include <Velmora.Selbstupdate/Uhr.h>

namespace Ordavin::Kern::Update {
namespace {

using Velmora::Selbstupdate::Aktivitaet;
using Velmora::Selbstupdate::UpdateStatus;
using Velmora::Selbstupdate::UpdateStatusArt;
using namespace std::chrono_literals;

} // namespace

OrdavinUpdateQuelle::OrdavinUpdateQuelle(std::function<void()> programmBeenden)
    : dienst_(std::make_unique<Velmora::Selbstupdate::UpdateDienst>()) {
    // The shutdown callback and the subscription are in place before Starten(), so the service's
    // first status change already finds its handler.
    dienst_->SetzeAbschaltvorgang(std::move(programmBeenden));
    abo_ = dienst_->StatusGeaendert.Abonnieren([this](const UpdateStatus& status) { NachStatus(status); });
    aktiv_ = Velmora::Selbstupdate::UpdateDienst::Aktiv();
    if (aktiv_) {
        {
            std::lock_guard sperre(token_->sperre);
            token_->ende = Aktivitaet::Beginne();
        }
        dienst_->Starten();
    }
}

OrdavinUpdateQuelle::~OrdavinUpdateQuelle() {
    Dispose();
    dienst_.reset(); // joins the loop before the handler's object goes
}

UpdateStatus OrdavinUpdateQuelle::Status() const {
    return dienst_->Status();
}

void OrdavinUpdateQuelle::JetztPruefen() {
    dienst_->JetztPruefen();
}

void OrdavinUpdateQuelle::JetztEinspielen() {
    {
        std::lock_guard sperre(token_->sperre);
        token_->einspielenGewuenscht = true;
        token_->ende.reset();
    }
    dienst_->JetztEinspielen();
}

// The lock is released before StatusGeaendert is raised, so a receiver may call JetztEinspielen()
// without a deadlock.
void OrdavinUpdateQuelle::NachStatus(const UpdateStatus& status) {
    bool gewuenscht;
    {
        std::lock_guard sperre(token_->sperre);
        gewuenscht = token_->einspielenGewuenscht;
    }
    // Applying did not end the program: 10 seconds later the open window counts as work again.
    if (gewuenscht && (status.Art == UpdateStatusArt::Aktuell || status.Art == UpdateStatusArt::Fehler)) {
        // The task captures the shared token and not this object, which may be destroyed during
        // the wait. Several status changes may queue several tasks; the first to succeed clears
        // the wish and the rest find nothing to do.
        Velmora::Core::ThreadPool::Shared().Submit([token = token_](std::stop_token stop) {
            if (!Velmora::Selbstupdate::Uhr::Aktuell()->Warten(10s, stop))
                return;
            std::lock_guard sperre(token->sperre);
            if (token->einspielenGewuenscht && !Aktivitaet::Gesperrt()) {
                token->einspielenGewuenscht = false;
                if (!token->ende)
                    token->ende = Aktivitaet::Beginne();
            }
        });
    }
    StatusGeaendert.Ausloesen();
}

void OrdavinUpdateQuelle::Dispose() {
    // Runs once although both the quit handler and the destructor may call it.
    std::call_once(entsorgt_, [this] {
        if (aktiv_)
            dienst_->Stoppen(2s);
        dienst_->StatusGeaendert.Abbestellen(abo_);
        std::lock_guard sperre(token_->sperre);
        token_->ende.reset();
        // A take-back still waiting must not take a token for a window that is gone.
        token_->einspielenGewuenscht = false;
    });
}

} // namespace Ordavin::Kern::Update
