#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>
#include <string>

#include "Checker.h"

// The spelling request envelope as the editor sends it and the replies.
struct SpellingRequest
{
    int chunk = 0;
    QString language;
    QList<RequestWord> words;
};

enum class ParseResult { Ok, Malformed, TooLarge };

// Limits on one request: far above what the editor sends for its longest
// text (3200 characters).
constexpr int kMaxRequestElements = 8000;

// Reads the envelope: "<submitText>" with window, chunk, language, "wd" and
// "sep" elements, values percent-escaped Windows-1252. No DTD is accepted.
ParseResult parse_spelling_request(const QByteArray &body, SpellingRequest &request);

// The reply: one "wd" element per finding with its "sugg" elements and their
// "desc" meanings, on one line, UTF-8.
QByteArray spelling_reply(int chunk, const QList<Finding> &findings, const Checker &checker);

// An "<errors>" reply carrying text (which holds the phrase the editor
// recognises).
QByteArray error_reply(const QString &text);

// The fields of a sign-in request, from its decoded form parameters (the
// first value of each name).
struct SignInForm
{
    QString form;
    QString user;
    QByteArray password;
};
SignInForm sign_in_form(const std::multimap<std::string, std::string> &params);

// The value of the cookie named exactly `name` in a Cookie header, trimmed;
// empty when there is none.
QString session_cookie_token(const QString &cookie_header, const QString &name);

// Attribute and text escaping for the replies.
QString xml_escape(const QString &text);

// Text from a request made fit for one log line: control characters (and
// the Unicode line separators) are written as \xNN or \uNNNN, a backslash as
// two, and the text is cut, with "...", where it would take more than
// max_bytes of the line in UTF-8 (escapes included: they grow the text).
QString log_text(const QString &text, int max_bytes = 200);

// A name from a request (a user name) for a log line, readable one way only
// whatever it holds: escaped as log_text() does, a double quote as \", and
// between double quotes; "..." after the closing one when it was cut.
QString log_name(const QString &name, int max_bytes = 200);
