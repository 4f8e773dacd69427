#include "platform/network/HttpClient.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>

#include <memory>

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
    m_manager->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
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

namespace {

// What one request carries between Qt's signals.
struct Exchange {
    HttpRequest request;
    QPointer<QObject> context;
    bool hasContext = false;
    HttpClient::Done done;
    QByteArray body;
    std::optional<HttpResponse::Error> ownFailure;  // set when we aborted the transfer
    int redirects = 0;
};

bool isHttpStatusError(QNetworkReply::NetworkError e)
{
    // Qt turns 4xx and 5xx answers into these; they are answers, not failures of the exchange.
    return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError)
        || (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
}

}  // namespace

void HttpClient::send(const HttpRequest& request, QObject* context, Done done)
{
    QNetworkRequest qreq(request.url);
    qreq.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    qreq.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    qreq.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    qreq.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    qreq.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::UserVerifiedRedirectPolicy);
    qreq.setMaximumRedirectsAllowed(request.maxRedirects < 0 ? 0 : request.maxRedirects);
    qreq.setTransferTimeout(request.inactivityTimeoutMs > 0 ? request.inactivityTimeoutMs : 0);
    for (const auto& [name, value] : request.headers)
        qreq.setRawHeader(name, value);
    if (!request.extraTrustedCertificatesPem.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromData(request.extraTrustedCertificatesPem,
                                                        QSsl::Pem));
        qreq.setSslConfiguration(tls);
    }

    auto ex = std::make_shared<Exchange>();
    ex->request = request;
    ex->context = context;
    ex->hasContext = context != nullptr;
    ex->done = std::move(done);

    QNetworkReply* reply = request.method == HttpRequest::Method::head ? m_manager->head(qreq)
                                                                      : m_manager->get(qreq);
    ++m_pending;

    auto failWith = [ex, reply](HttpResponse::Error why) {
        if (!ex->ownFailure)
            ex->ownFailure = why;
        reply->abort();  // emits finished
    };

    if (request.totalTimeoutMs > 0) {
        auto* deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, reply,
                [failWith] { failWith(HttpResponse::Error::timedOut); });
        deadline->start(request.totalTimeoutMs);
    }

    connect(reply, &QNetworkReply::redirected, reply, [ex, reply, failWith](const QUrl& target) {
        ++ex->redirects;
        if (ex->request.acceptsRedirect && ex->request.acceptsRedirect(target))
            emit reply->redirectAllowed();
        else
            failWith(HttpResponse::Error::redirectRefused);
    });

    connect(reply, &QNetworkReply::metaDataChanged, reply, [ex, reply, failWith] {
        // A HEAD answer announces the length of a body it never sends.
        if (ex->request.method == HttpRequest::Method::head)
            return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (ex->request.maxBytes >= 0 && length.isValid()
            && length.toLongLong() > ex->request.maxBytes)
            failWith(HttpResponse::Error::tooLarge);
    });

    connect(reply, &QNetworkReply::readyRead, reply, [ex, reply, failWith] {
        if (ex->ownFailure)
            return;
        ex->body.append(reply->readAll());
        if (ex->request.maxBytes >= 0 && ex->body.size() > ex->request.maxBytes)
            failWith(HttpResponse::Error::tooLarge);
    });

    connect(reply, &QNetworkReply::finished, this, [this, ex, reply] {
        --m_pending;
        reply->deleteLater();
        HttpResponse response;
        response.finalUrl = reply->url();
        if (!ex->ownFailure)
            ex->body.append(reply->readAll());
        const QNetworkReply::NetworkError qerr = reply->error();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (ex->ownFailure) {
            response.error = *ex->ownFailure;
        } else if (qerr == QNetworkReply::TooManyRedirectsError
                   || qerr == QNetworkReply::InsecureRedirectError) {
            response.error = HttpResponse::Error::redirectRefused;
        } else if (qerr == QNetworkReply::OperationCanceledError
                   || qerr == QNetworkReply::TimeoutError) {
            // Qt ends a transfer that made no progress for the inactivity limit this way.
            response.error = HttpResponse::Error::timedOut;
        } else if (qerr != QNetworkReply::NoError && !isHttpStatusError(qerr)) {
            response.error = HttpResponse::Error::network;
        } else if (!status.isValid()) {
            response.error = HttpResponse::Error::network;
        } else {
            response.error = HttpResponse::Error::none;
        }
        if (response.error != HttpResponse::Error::none) {
            response.errorText = reply->errorString();
        } else {
            response.status = status.toInt();
            for (const auto& pair : reply->rawHeaderPairs())
                response.headers.emplace_back(pair.first, pair.second);
            response.body = std::move(ex->body);
            if (ex->request.maxBytes >= 0 && response.body.size() > ex->request.maxBytes) {
                response.error = HttpResponse::Error::tooLarge;
                response.body.clear();
                response.status = 0;
                response.headers.clear();
            }
        }
        if (ex->hasContext && !ex->context)
            return;
        if (ex->done)
            ex->done(std::move(response));
    });
}
