#include "platform/network/HttpClient.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>

#include <memory>

namespace qw {

std::optional<QByteArray> HttpResponse::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

HttpClient::HttpClient(QObject* parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    // No cache, no stored cookies, no HSTS memory: nothing of a request outlives it.
    m_manager->setCache(nullptr);
    m_manager->setStrictTransportSecurityEnabled(false);
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpClient::~HttpClient() = default;

HttpClient* HttpClient::shared()
{
    auto* app = QCoreApplication::instance();
    Q_ASSERT(app && QThread::currentThread() == app->thread());
    static QPointer<HttpClient> client;
    if (!client) {
        client = new HttpClient(app);
        // Gone first when the application is torn down, while everything the network thread
        // hands back to this one still exists; as one of the application's children it would go
        // last.
        qAddPostRoutine([] { delete client.data(); });
    }
    return client;
}

// What one request carries from hop to hop and between Qt's signals.
struct HttpExchange {
    HttpRequest request;
    QPointer<QObject> context;
    bool hasContext = false;
    HttpClient::Done done;
    QByteArray body;
    std::optional<HttpResponse::Error> ownFailure;  // set when we aborted the transfer
    QPointer<QNetworkReply> current;                // the hop in flight
    std::optional<QUrl> redirectTo;                 // the current hop's answer is a redirect
    QSet<QString> visited;                          // every address asked, for loops
    int redirects = 0;
    QTimer* deadline = nullptr;
};

namespace {

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isHttpStatusError(QNetworkReply::NetworkError e)
{
    // Qt turns 4xx and 5xx answers into these (and its own content failures into the same
    // range, which is why the status is checked too).
    return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError)
        || (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
}

// One spelling per address, so that a loop is seen whatever case or default port it is written
// with.
QString addressKey(const QUrl& url)
{
    QUrl u = url.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments);
    if (u.port() == -1) {
        if (u.scheme() == QLatin1String("https"))
            u.setPort(443);
        else if (u.scheme() == QLatin1String("http"))
            u.setPort(80);
    }
    return u.toString(QUrl::FullyEncoded);
}

// Where a redirect answer points, resolved against the address asked; nothing when the answer
// is no redirect. An unusable Location gives an invalid URL.
std::optional<QUrl> redirectTarget(QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || !isRedirectStatus(status.toInt()) || !reply->hasRawHeader("Location"))
        return std::nullopt;
    const QUrl location = QUrl::fromEncoded(reply->rawHeader("Location").trimmed(), QUrl::StrictMode);
    if (!location.isValid())
        return QUrl();
    return reply->url().resolved(location);
}

}  // namespace

void HttpClient::send(const HttpRequest& request, QObject* context, Done done)
{
    auto ex = std::make_shared<HttpExchange>();
    ex->request = request;
    ex->context = context;
    ex->hasContext = context != nullptr;
    ex->done = std::move(done);
    ex->visited.insert(addressKey(request.url));
    ++m_pending;

    if (request.totalTimeoutMs > 0) {
        // Spans every hop.
        ex->deadline = new QTimer(this);
        ex->deadline->setSingleShot(true);
        connect(ex->deadline, &QTimer::timeout, this, [ex] {
            if (!ex->ownFailure)
                ex->ownFailure = HttpResponse::Error::timedOut;
            if (ex->current)
                ex->current->abort();  // emits finished
        });
        ex->deadline->start(request.totalTimeoutMs);
    }
    startHop(ex, request.url);
}

void HttpClient::startHop(const std::shared_ptr<HttpExchange>& ex, const QUrl& url)
{
    const HttpRequest& request = ex->request;
    QNetworkRequest qreq(url);
    qreq.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    qreq.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    qreq.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    qreq.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Qt's own following ends longer chains with a placeholder answer; each hop is ours.
    qreq.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    qreq.setTransferTimeout(request.inactivityTimeoutMs > 0 ? request.inactivityTimeoutMs : 0);
    for (const auto& [name, value] : request.headers)
        qreq.setRawHeader(name, value);
    if (!request.extraTrustedCertificatesPem.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromData(request.extraTrustedCertificatesPem,
                                                        QSsl::Pem));
        qreq.setSslConfiguration(tls);
    }

    ex->body.clear();
    ex->redirectTo.reset();
    QNetworkReply* reply = request.method == HttpRequest::Method::head ? m_manager->head(qreq)
                                                                      : m_manager->get(qreq);
    ex->current = reply;

    auto failWith = [ex, reply](HttpResponse::Error why) {
        if (!ex->ownFailure)
            ex->ownFailure = why;
        reply->abort();  // emits finished
    };

    connect(reply, &QNetworkReply::metaDataChanged, reply, [ex, reply, failWith] {
        if (ex->ownFailure || ex->redirectTo)
            return;
        ex->redirectTo = redirectTarget(reply);
        if (ex->redirectTo) {
            reply->abort();  // a redirect's body is of no use; finished follows it
            return;
        }
        // A HEAD answer announces the length of a body it never sends.
        if (ex->request.method == HttpRequest::Method::head)
            return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (ex->request.maxBytes >= 0 && length.isValid()
            && length.toLongLong() > ex->request.maxBytes)
            failWith(HttpResponse::Error::tooLarge);
    });

    connect(reply, &QNetworkReply::readyRead, reply, [ex, reply, failWith] {
        if (ex->ownFailure || ex->redirectTo)
            return;
        ex->body.append(reply->readAll());
        if (ex->request.maxBytes >= 0 && ex->body.size() > ex->request.maxBytes)
            failWith(HttpResponse::Error::tooLarge);
    });

    connect(reply, &QNetworkReply::finished, this, [this, ex, reply] { hopFinished(ex, reply); });
}

void HttpClient::hopFinished(const std::shared_ptr<HttpExchange>& ex, QNetworkReply* reply)
{
    reply->deleteLater();
    if (!ex->ownFailure && !ex->redirectTo)
        ex->redirectTo = redirectTarget(reply);
    if (!ex->ownFailure && ex->redirectTo) {
        const QUrl target = *ex->redirectTo;
        std::optional<HttpResponse::Error> refusal;
        if (!target.isValid() || target.isRelative() || !ex->request.acceptsRedirect
            || !ex->request.acceptsRedirect(target))
            refusal = HttpResponse::Error::redirectRefused;
        else if (ex->visited.contains(addressKey(target)))
            refusal = HttpResponse::Error::redirectLoop;
        else if (ex->redirects >= HttpRequest::kMaxRedirects)
            refusal = HttpResponse::Error::tooManyRedirects;
        if (!refusal) {
            ++ex->redirects;
            ex->visited.insert(addressKey(target));
            startHop(ex, target);
            return;
        }
        ex->ownFailure = refusal;
    }

    --m_pending;
    if (ex->deadline) {
        ex->deadline->stop();
        ex->deadline->deleteLater();
        ex->deadline = nullptr;
    }
    HttpResponse response;
    response.finalUrl = reply->url();
    if (!ex->ownFailure && reply->isOpen())
        ex->body.append(reply->readAll());
    const QNetworkReply::NetworkError qerr = reply->error();
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    if (ex->ownFailure) {
        response.error = *ex->ownFailure;
    } else if (qerr == QNetworkReply::OperationCanceledError
               || qerr == QNetworkReply::TimeoutError) {
        // Qt ends a transfer that made no progress for the inactivity limit this way.
        response.error = HttpResponse::Error::timedOut;
    } else if (!statusAttr.isValid() || status < 100 || status > 599) {
        response.error = HttpResponse::Error::network;
    } else if (status >= 400 && isHttpStatusError(qerr)) {
        response.error = HttpResponse::Error::status;
    } else if (qerr != QNetworkReply::NoError) {
        // Qt's content failures (a body it couldn't decompress, for one) and a body cut short
        // come with any status: the server answered, but what it sent can't be read.
        response.error = HttpResponse::Error::unreadableBody;
    } else if (status < 200 || status > 299) {
        response.error = HttpResponse::Error::status;
    } else {
        response.error = HttpResponse::Error::none;
    }
    if (response.error == HttpResponse::Error::none || response.error == HttpResponse::Error::status) {
        response.status = status;
        for (const auto& pair : reply->rawHeaderPairs())
            response.headers.emplace_back(pair.first, pair.second);
    } else {
        response.errorText = reply->errorString();
    }
    if (response.error == HttpResponse::Error::none) {
        response.body = std::move(ex->body);
        if (ex->request.maxBytes >= 0 && response.body.size() > ex->request.maxBytes) {
            response.error = HttpResponse::Error::tooLarge;
            response.body.clear();
            response.status = 0;
            response.headers.clear();
        }
    }
    ex->body.clear();
    if (ex->hasContext && !ex->context)
        return;
    if (ex->done) {
        // The callback may start a new request on this client; nothing of this one is used after.
        auto done = std::move(ex->done);
        done(std::move(response));
    }
}

}  // namespace qw
