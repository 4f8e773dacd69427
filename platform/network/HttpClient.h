// HTTP GET and HEAD for the few places that talk to the network (the other-apps feed, the update
// feed and its probe). A small layer over Qt Network so that nothing above platform/ includes it.
//
// Every request is sent fresh: no HTTP cache is read or written, no cookies are sent or stored,
// and nothing of a request is kept afterwards. A request is bounded by an inactivity limit (no
// bytes for that long), a total time limit (the whole exchange, redirects included) and a cap on
// the body, enforced while it arrives: the transfer is aborted as soon as the cap is passed.
// Redirects are followed here, hop by hop, only when the request's rule accepts the target, at
// most kMaxRedirects of them and never back to an address already visited. Only a final answer
// with a status of 200-299 counts as a success.
//
// Threads: an HttpClient belongs to the thread that created it and must be used there. `send`
// never blocks: it returns at once and the answer arrives later through the event loop, exactly
// once per request, unless the context object has gone or the client is destroyed first (then
// nothing is called back).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
namespace qw {

struct HttpExchange;

using HttpHeaders = std::vector<std::pair<QByteArray, QByteArray>>;

struct HttpRequest {
    enum class Method { get, head };

    Method method = Method::get;
    QUrl url;
    // Sent as given, after the layer's own (none but what Qt adds itself).
    HttpHeaders headers;
    // The largest body accepted, in bytes; a longer body fails the request with `tooLarge`
    // (a Content-Length above it fails before the body is read; HEAD answers are not judged by
    // theirs). Negative means no cap.
    std::int64_t maxBytes = 1 << 20;
    // No progress for this long fails the request with `timedOut`.
    int inactivityTimeoutMs = 5000;
    // The whole exchange, redirects and body included, must end within this; else `timedOut`.
    int totalTimeoutMs = 10000;
    // Asked of every redirect target before it is followed (the URL the server named, resolved).
    // A refusal, or no rule at all, fails the request with `redirectRefused`.
    std::function<bool(const QUrl&)> acceptsRedirect;
    // Redirects followed for one request; one more fails it with `tooManyRedirects`.
    static constexpr int kMaxRedirects = 5;
    // PEM certificates trusted for this request besides the system's (tests' own servers).
    QByteArray extraTrustedCertificatesPem;
};

struct HttpResponse {
    enum class Error {
        none,              // an HTTP response with a status of 200-299 arrived whole
        status,            // an HTTP response arrived with another status; see `status`
        network,           // no connection, TLS failure, protocol error, or no answer at all
        unreadableBody,    // an answer's status and headers arrived, but its body could not be
                           // taken whole: Qt could not decode it (a failed decompression, for
                           // one) or the connection ended before it did
        timedOut,          // inactivity or total time limit
        tooLarge,          // the body passed the request's cap
        redirectRefused,   // a redirect the request's rule refused, or one without a usable target
        redirectLoop,      // a redirect back to an address already asked in this request
        tooManyRedirects,  // more than HttpRequest::kMaxRedirects redirects
    };

    Error error = Error::network;
    // The HTTP status of the final answer when one arrived (`none` or `status`), else 0.
    int status = 0;
    QUrl finalUrl;       // where the answer came from, after redirects
    HttpHeaders headers; // as received; names keep the server's spelling
    QByteArray body;     // empty for HEAD and for every error, `status` included
    QString errorText;   // Qt's wording of a network error, for diagnostics only

    bool ok() const { return error == Error::none; }
    // The first header of that name, compared without regard to letter case.
    std::optional<QByteArray> header(QByteArrayView name) const;
};

class HttpClient : public QObject {
public:
    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    // A client shared by the whole process, owned by the application object. Main thread only;
    // a QCoreApplication must exist.
    static HttpClient* shared();

    using Done = std::function<void(HttpResponse)>;
    // Starts the request and returns at once. `done` runs later on this client's thread, unless
    // `context` (when given) has been destroyed by then.
    void send(const HttpRequest& request, QObject* context, Done done);

    // Requests started and not yet answered.
    int pendingCount() const { return m_pending; }

private:
    void startHop(const std::shared_ptr<HttpExchange>& exchange, const QUrl& url);
    void hopFinished(const std::shared_ptr<HttpExchange>& exchange, QNetworkReply* reply);

    QNetworkAccessManager* m_manager;
    int m_pending = 0;
};

}  // namespace qw
