#pragma once

#include "platform/Error.h"

#include <curl/curl.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QStringList>

#include <functional>
#include <memory>

namespace velmora::mail {

struct CurlEasyCleanup {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct CurlListFree {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

using CurlHandle = std::unique_ptr<CURL, CurlEasyCleanup>;
using CurlList = std::unique_ptr<curl_slist, CurlListFree>;

// A new easy handle; libcurl's global set-up runs once, on first use.
// Throws velmora::Error when either fails.
CurlHandle newCurlHandle();

// A libcurl string list of the items, UTF-8. Throws velmora::Error when out
// of memory.
CurlList curlList(const QStringList &items);

// Sets one option of the handle. Throws velmora::Error with libcurl's text
// when it is refused.
template <class T>
void setOption(CURL *curl, CURLoption option, T value)
{
    if (const CURLcode code = curl_easy_setopt(curl, option, value); code != CURLE_OK)
        throw Error(QString::fromUtf8(curl_easy_strerror(code)));
}

// The bound of a whole transfer: a deadline, and a test asked again and
// again that ends it at once (the program is ending). The time-outs of
// libcurl leave out some waits (the reply to the final dot of a mail, to
// QUIT); libcurl calls the progress callback there too, so the callback
// holds the bound.
struct Bound {
    QDeadlineTimer deadline;
    std::function<bool()> giveUp;
    bool gaveUp = false;   // ended by giveUp rather than by the deadline
};

// Holds the transfer of the handle to the bound, which must outlive it.
// The transfer then ends with CURLE_ABORTED_BY_CALLBACK.
void setBound(CURL *curl, Bound &bound);

} // namespace velmora::mail
