#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace lirn {

/// The canonical form of a cited link, used to recognise one source: trimmed, fragment
/// removed, host lowercased without one leading "www.", tracking query items removed (the
/// query dropped when nothing remains), every trailing "/" removed. A text that does not
/// parse as a URL is only trimmed and lowercased. Everything else stays as written: the case of
/// scheme, user, port and path, percent escapes and international hosts.
QString canonicalSourceURL(const QString &text);

/// The host of a link lowercased, with one leading "www." removed; empty when the text
/// (not trimmed) does not parse as a URL or has no host.
QString sourceHost(const QString &text);

/// True when a link may be shown or opened: https, its host contains a dot and it carries
/// no user information at all (an empty "@" counts). A QUrl has lost the scheme's case, so
/// links that arrive as text go through the text form.
bool isPublicLink(const QUrl &url);
/// As above for a text, parsed strictly, whose scheme must be written exactly "https".
bool isPublicLink(const QString &text);

/// The public form of an untrusted link, or none: trimmed, it must parse strictly as an
/// absolute URL whose scheme is spelled exactly "https", whose host contains a dot, and which
/// carries no user name or password (not even an empty one). The trimmed text is returned as
/// written: nothing is lowercased or removed (canonicalSourceURL() is for comparing).
std::optional<QString> normalizedSourceURL(const std::optional<QString> &text);

/// normalizedSourceURL() as a URL, parsed strictly: the one form in which an untrusted link
/// is opened or followed; none when it is not a public link.
std::optional<QUrl> publicSourceLink(const QString &text);

/// An untrusted link in both of its forms: as normalizedSourceURL() gives it and as
/// canonicalSourceURL() gives that, from one parse of the text.
struct PublicSourceForms {
    QString link;
    QString canonical;
};
/// Both forms of a link that normalizedSourceURL() accepts; none when it refuses the text.
std::optional<PublicSourceForms> publicSourceForms(const QString &text);

/// True for https links and for plain http to a loopback host (127.0.0.0/8, ::1,
/// "localhost"); services use it to accept http only for local test servers.
bool isLoopbackHttpAllowed(const QUrl &url);

/// Whether a request may go to url: https always, plain http to any host when it carries no
/// key, and plain http with a key only to a loopback host, so a key never travels in clear.
bool isHttpAllowedForKey(const QUrl &url, bool sendsKey);

} // namespace lirn
