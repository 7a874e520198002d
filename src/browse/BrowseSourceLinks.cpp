#include "browse/BrowseSourceLinks.h"

#include "core/LinkRules.h"

#include <array>
#include <string_view>

namespace lirn {

namespace {

enum PlainClass : quint8 { hostChar = 1, pathChar = 2 };

// A host of ASCII letters, digits, "-" and "." (no user, port, space or international name,
// whose rules only the whole parse applies); a path of what a strict parse keeps as written:
// unreserved characters, sub-delimiters, ":", "@" and "/". No "%", whose escapes the parse may
// rewrite, and no query or fragment.
constexpr std::array<quint8, 128> plainClasses = [] {
    std::array<quint8, 128> classes{};
    for (char c = 'a'; c <= 'z'; ++c)
        classes[size_t(c)] = classes[size_t(c - 'a' + 'A')] = hostChar | pathChar;
    for (char c = '0'; c <= '9'; ++c)
        classes[size_t(c)] = hostChar | pathChar;
    classes['-'] = classes['.'] = hostChar | pathChar;
    for (const char c : std::string_view("_~!$&'()*+,;=:@/"))
        classes[size_t(c)] = pathChar;
    return classes;
}();

bool isPlain(QChar c, PlainClass plainClass) {
    return c.unicode() < plainClasses.size() && (plainClasses[c.unicode()] & plainClass) != 0;
}

} // namespace

std::optional<QUrl> BrowseSourceLinks::link(const QString &text) {
    static constexpr QStringView scheme = u"https://";
    if (!text.startsWith(scheme))
        return publicSourceLink(text);
    qsizetype pathStart = scheme.size();
    while (pathStart < text.size() && isPlain(text.at(pathStart), hostChar))
        ++pathStart;
    if (pathStart == scheme.size() || pathStart == text.size() || text.at(pathStart) != u'/')
        return publicSourceLink(text);
    for (qsizetype i = pathStart; i < text.size(); ++i) {
        if (!isPlain(text.at(i), pathChar))
            return publicSourceLink(text);
    }
    const QString hostLink = text.first(pathStart);
    auto host = m_hosts.constFind(hostLink);
    if (host == m_hosts.cend())
        host = m_hosts.insert(hostLink, publicSourceLink(hostLink));
    if (!*host)
        return publicSourceLink(text);
    QUrl url = **host;
    url.setPath(text.sliced(pathStart), QUrl::StrictMode);
    if (!url.isValid())
        return publicSourceLink(text);
    return url;
}

} // namespace lirn
