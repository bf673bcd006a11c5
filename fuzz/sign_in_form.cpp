// Sign-in requests of the spelling service: the form-encoded body (decoded
// as the HTTP library decodes it) and, after the first line feed, the Cookie
// header of a later request.
#include "FuzzSupport.h"

#include "Protocol.h"

#include <httplib.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = fuzz_bytes(data, size);
    const int lf = input.indexOf('\n');
    const QByteArray body = lf < 0 ? input : input.left(lf);
    httplib::Params params;
    httplib::detail::parse_query_text(body.toStdString(), params);
    const SignInForm form = sign_in_form(params);
    if (form.form.isEmpty())
        FUZZ_CHECK(params.count("form") == 0 || params.lower_bound("form")->second.empty());
    if (lf >= 0) {
        const QString token = session_cookie_token(QString::fromUtf8(input.mid(lf + 1)),
                                                   QStringLiteral("orvaneRegistration"));
        FUZZ_CHECK(token == token.trimmed());
    }
    return 0;
}
