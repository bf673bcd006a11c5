#pragma once

#include "PlatformHook.h"

// The function keys where other applications' keys cannot be observed (a
// Wayland session, an X server without the RECORD extension): says so once
// in the log and does nothing; the rest of the program works as ever.
class NullPlatformHook : public PlatformHook
{
public:
    // why: what is missing, for the log line.
    explicit NullPlatformHook(const QString &why) : why_(why) {}

    int set_fkeys(const QString &spelling_key, const QString &reading_key) override;
    void back_corrected_text(const QString &, const QString &) override {}
    void clear_appl_handle() override {}
    void set_prediction_window(quint64) override {}

private:
    QString why_;
    bool logged_ = false;
};

class NullFKeyPlatform : public FKeyPlatform
{
public:
    explicit NullFKeyPlatform(const QString &why) : why_(why) {}
    std::unique_ptr<PlatformHook> create_hook(const FKeyHookHost &) override
    {
        return std::make_unique<NullPlatformHook>(why_);
    }

private:
    QString why_;
};
