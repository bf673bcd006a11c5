/*
 * Implements the first-run page factory interface over a stored copy of the editor's services.
 */
#pragma once

#include "EditorServices.h"
#include "FirstRunPages.h"

// The first-run pages of the preferences on the program's services.
class FirstRunPageMaker : public FirstRunPages
{
public:
    explicit FirstRunPageMaker(const EditorServices &services) : services_(services) {}

    std::unique_ptr<QDialog> notice_page(bool with_apply, const QString &first, const QString &second,
                                         const QString &third, QWidget *parent) override;
    std::unique_ptr<QDialog> english_page(QWidget *parent) override;
    std::unique_ptr<QDialog> speech_page(TextEdit *window) override;

private:
    // Held by value, so every page is built on this copy even after the caller's services object
    // is gone.
    EditorServices services_;
};
