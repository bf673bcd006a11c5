#pragma once

#include <QHash>
#include <QIcon>
#include <QProxyStyle>

// The application's style, except that the tool bars' extension icons are
// made once: the style makes them anew, decoding their images, for every
// tool bar, and the main window has a dozen.
class SharedIconStyle : public QProxyStyle
{
public:
    // Takes over the style (the application's own, as a rule).
    explicit SharedIconStyle(QStyle *style);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;

private:
    mutable QHash<int, QIcon> icons_;
};
