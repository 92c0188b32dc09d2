/*
 * Runs one sign-in through to tokens. start checks both endpoints and the client ID, makes a PKCE
 * pair and a state, starts the loopback listener, keeps what the exchange will need, and opens the
 * browser. The listener's codeReceived leads to redeem, which trades the code on a JobThread, and
 * the thread's ended signal leads to redeemed, which emits signedIn or failed. cancel runs on
 * start, on destruction and on a quit request, and fail calls it on a listener failure; it closes
 * the listener and drops the verifier and any exchange.
 */
#include "OAuthSignIn.h"

#include "platform/Error.h"
#include "platform/JobThread.h"
#include "platform/QuitRequest.h"

#include <QDesktopServices>

#include <utility>

namespace velmora::mail::oauth {

namespace {

// A state of 24 random bytes: no page can guess it.
constexpr int stateBytes = 24;

} // namespace

OAuthSignIn::OAuthSignIn(QObject *parent) : QObject(parent)
{
    connect(&m_listener, &RedirectListener::codeReceived, this, &OAuthSignIn::redeem);
    connect(&m_listener, &RedirectListener::failed, this, &OAuthSignIn::fail);
    // A quit request only cancels, so no signal follows it.
    connect(&QuitRequest::instance(), &QuitRequest::raised, this, &OAuthSignIn::cancel);
}

OAuthSignIn::~OAuthSignIn()
{
    cancel();
}

void OAuthSignIn::start(const Client &client, int boundMs)
{
    // A second start drops any sign-in still in progress before anything is checked.
    cancel();
    for (const QString &address : {client.authorizeUrl, client.tokenUrl})
        if (const QString problem = endpointProblem(address); !problem.isEmpty())
            throw Error(problem);
    if (client.clientId.trimmed().isEmpty())
        throw Error(QStringLiteral("manca l'ID applicazione (client ID)."));
    const Pkce pkce = newPkce();
    const QByteArray state = randomText(stateBytes);
    // The listener must run before the URL is built, because the redirect address carries the port
    // the system chose.
    m_listener.listen(state, boundMs);
    m_client = client;
    m_redirectUri = m_listener.redirectUri();
    m_verifier = pkce.verifier;
    // When the browser does not open, the listener is closed at once rather than waiting out its
    // bound.
    if (!QDesktopServices::openUrl(authorizationUrl(client, m_redirectUri, pkce.challenge, state))) {
        cancel();
        throw Error(QStringLiteral("il browser non si apre: controllare che sul computer ci sia un browser "
                                   "predefinito, poi ripetere Accedi..."));
    }
}

void OAuthSignIn::cancel()
{
    m_listener.close();
    m_verifier.clear();
    // Told to stop, the exchange gives up at libcurl's next call, well
    // within the bound its destructor waits.
    m_exchange.reset();
}

bool OAuthSignIn::running() const
{
    // True both while waiting for the redirect and while the code is being exchanged.
    return m_listener.isListening() || m_exchange;
}

void OAuthSignIn::redeem(const QString &code)
{
    // The result is shared, so the thread writes into an object that outlives this one if the
    // exchange is abandoned.
    m_tokens = std::make_shared<Tokens>();
    // The job has copies of all it needs: left behind, it touches nothing here.
    m_exchange = std::make_unique<JobThread>(
        [client = m_client, code, verifier = std::exchange(m_verifier, {}), redirect = m_redirectUri,
         tokens = m_tokens](const JobThread::LineSink &, const std::atomic<bool> &stop) {
            TokenEndpoint endpoint(client);
            // The token endpoint polls this callback, so a reset of m_exchange, which sets stop,
            // makes it give up.
            endpoint.setGiveUp([&stop] { return stop.load(); });
            *tokens = endpoint.redeem(code, verifier, redirect);
        });
    connect(m_exchange.get(), &JobThread::ended, this, &OAuthSignIn::redeemed);
}

void OAuthSignIn::redeemed()
{
    // Ends after this signal of its own.
    JobThread *exchange = m_exchange.release();
    // Deleted later because it is still emitting the signal that brought control here.
    exchange->deleteLater();
    // Taken out, so that a later start begins with no tokens.
    const std::shared_ptr<Tokens> tokens = std::exchange(m_tokens, {});
    if (const std::exception_ptr failure = exchange->failure()) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            // Only a std::exception becomes a failed signal, carrying its UTF-8 message.
            Q_EMIT failed(QString::fromUtf8(e.what()));
        }
        return;
    }
    // Tokens without a refresh token count as a failure.
    if (tokens->refresh.isEmpty()) {
        Q_EMIT failed(QStringLiteral("il fornitore non ha concesso un accesso duraturo (nessun codice di rinnovo): "
                                     "per Microsoft 365 la registrazione deve avere il permesso offline_access."));
        return;
    }
    Q_EMIT signedIn(*tokens);
}

void OAuthSignIn::fail(const QString &text)
{
    // The listener has already stopped itself; cancel also clears the verifier before the reason
    // is passed on.
    cancel();
    Q_EMIT failed(text);
}

} // namespace velmora::mail::oauth
