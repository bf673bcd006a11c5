#pragma once
// Stand-in for the spelling tokeniser until it is part of this build.
#include <QChar>
#include <QString>
#include <QStringList>
bool is_letter_or_digit(const QChar *c);
int split_text_to_tokens(const QString &text, QStringList &tokens);
