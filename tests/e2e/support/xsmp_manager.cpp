// A session manager for the end-to-end tests: it accepts the programs that register over
// XSMP (libSM and libICE, as a desktop's session manager does) and does what the test writes
// on its standard input; what it sees goes to its standard output, one line each.
//
//   out: listening NETWORK-IDS       at start: the value of SESSION_MANAGER for the program
//        registered CLIENT-ID        a program registered (and was sent its first save, a
//                                    local one, as a manager does for a new client)
//        save-yourself-done 0|1      a program finished a save (1: successfully)
//        interact-request            a program asked to interact (it is let at once)
//        close-connection            a program closed its connection, as XSMP has it
//        connection-lost             a program's connection broke without that
//   in:  save-yourself TYPE SHUTDOWN INTERACT FAST
//                                    TYPE global, local or both; SHUTDOWN and FAST 0 or 1;
//                                    INTERACT none, errors or any
//        die                         Die to every program; the manager stays
//        die-and-exit                Die, then the manager exits at once, as GNOME's does
//        exit                        the manager exits at once, with no Die (it crashed)
//   The end of its input ends it too.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Client {
    SmsConn sms = nullptr;
    IceConn ice = nullptr;
};

// As libICE made it: IceFreeListenObjs() frees the array too.
IceListenObj *s_listeners = nullptr;
int s_listenerCount = 0;
std::vector<Client> s_clients;
int s_nextId = 1;

void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void say(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

Client *clientOf(SmsConn sms)
{
    for (Client &client : s_clients)
        if (client.sms == sms)
            return &client;
    return nullptr;
}

void forgetClient(IceConn ice)
{
    for (auto it = s_clients.begin(); it != s_clients.end(); ++it) {
        if (it->ice == ice) {
            s_clients.erase(it);
            return;
        }
    }
}

// Closes a connection, from the manager's side or after the program closed or lost it.
void dropClient(IceConn ice)
{
    for (auto it = s_clients.begin(); it != s_clients.end(); ++it) {
        if (it->ice != ice)
            continue;
        if (it->sms)
            SmsCleanUp(it->sms);
        IceSetShutdownNegotiation(ice, False);
        IceCloseConnection(ice);
        s_clients.erase(it);
        return;
    }
}

Status registerClient(SmsConn sms, SmPointer, char *previousId)
{
    std::free(previousId);
    char *id = SmsGenerateClientID(sms);
    std::string fallback;
    if (!id) { // no network address to make one of: any unique text serves
        fallback = "1test" + std::to_string(getpid()) + "_" + std::to_string(s_nextId++);
        id = static_cast<char *>(std::malloc(fallback.size() + 1));
        std::memcpy(id, fallback.c_str(), fallback.size() + 1);
    }
    SmsRegisterClientReply(sms, id);
    say("registered %s", id);
    std::free(id);
    // A client new to the session is asked to save its state at once.
    SmsSaveYourself(sms, SmSaveLocal, False, SmInteractStyleNone, False);
    return 1;
}

void interactRequest(SmsConn sms, SmPointer, int)
{
    say("interact-request");
    SmsInteract(sms);
}

void interactDone(SmsConn, SmPointer, Bool) {}
void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void saveYourselfPhase2Request(SmsConn sms, SmPointer) { SmsSaveYourselfPhase2(sms); }

void saveYourselfDone(SmsConn sms, SmPointer, Bool success)
{
    say("save-yourself-done %d", success ? 1 : 0);
    SmsSaveComplete(sms);
}

void closeConnection(SmsConn sms, SmPointer, int count, char **reasons)
{
    say("close-connection");
    SmFreeReasons(count, reasons);
    if (Client *client = clientOf(sms))
        dropClient(client->ice);
}

void setProperties(SmsConn, SmPointer, int count, SmProp **properties)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}

void deleteProperties(SmsConn, SmPointer, int count, char **names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn sms, SmPointer) { SmsReturnProperties(sms, 0, nullptr); }

Status newClient(SmsConn sms, SmPointer, unsigned long *mask, SmsCallbacks *callbacks, char **)
{
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = saveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    for (Client &client : s_clients)
        if (client.ice == SmsGetIceConnection(sms))
            client.sms = sms;
    return 1;
}

// The programs under test read no ICE authority file: a connection from this machine is let
// in as it is, and none over the network (libICE listens on TCP too).
Bool localHost(char *host)
{
    return std::strncmp(host, "local/", 6) == 0 || std::strncmp(host, "unix/", 5) == 0 ? True : False;
}

// A broken connection shows as IceProcessMessagesIOError, where it is dropped.
void ignoreIoError(IceConn) {}

// The manager's end at once, as a process that crashes or exits right after Die: the
// programs' connections break. Only the listening sockets go first, so that no file of a
// dead manager is left for the next one.
[[noreturn]] void exitAtOnce()
{
    IceFreeListenObjs(s_listenerCount, s_listeners);
    std::fflush(stdout);
    _exit(0);
}

void saveYourself(const char *arguments)
{
    char type[16] = {}, interact[16] = {};
    int shutdown = 0, fast = 0;
    if (std::sscanf(arguments, "%15s %d %15s %d", type, &shutdown, interact, &fast) != 4) {
        std::fprintf(stderr, "xsmp_manager: save-yourself TYPE SHUTDOWN INTERACT FAST\n");
        return;
    }
    const int saveType = !std::strcmp(type, "global") ? SmSaveGlobal : !std::strcmp(type, "local") ? SmSaveLocal : SmSaveBoth;
    const int style = !std::strcmp(interact, "any")      ? SmInteractStyleAny
                      : !std::strcmp(interact, "errors") ? SmInteractStyleErrors
                                                         : SmInteractStyleNone;
    for (Client &client : s_clients)
        if (client.sms)
            SmsSaveYourself(client.sms, saveType, shutdown ? True : False, style, fast ? True : False);
}

void die()
{
    for (Client &client : s_clients) {
        if (!client.sms)
            continue;
        SmsDie(client.sms);
        IceFlush(client.ice);
    }
}

// One command line; false at "exit".
void command(const std::string &line)
{
    if (line.rfind("save-yourself ", 0) == 0) {
        saveYourself(line.c_str() + std::strlen("save-yourself "));
    } else if (line == "die") {
        die();
    } else if (line == "die-and-exit") {
        die();
        exitAtOnce();
    } else if (line == "exit") {
        exitAtOnce();
    } else {
        std::fprintf(stderr, "xsmp_manager: unknown command \"%s\"\n", line.c_str());
    }
}

} // namespace

int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    IceSetIOErrorHandler(ignoreIoError);
    char error[256] = {};
    if (!SmsInitialize("personnel-tests", "1.0", newClient, nullptr, localHost, sizeof error, error)) {
        std::fprintf(stderr, "xsmp_manager: SmsInitialize: %s\n", error);
        return 1;
    }
    if (!IceListenForConnections(&s_listenerCount, &s_listeners, sizeof error, error) || s_listenerCount == 0) {
        std::fprintf(stderr, "xsmp_manager: IceListenForConnections: %s\n", error);
        return 1;
    }
    const std::vector<IceListenObj> listeners(s_listeners, s_listeners + s_listenerCount);
    for (IceListenObj listener : listeners)
        IceSetHostBasedAuthProc(listener, localHost);
    // The local addresses only, the first that a program tries.
    std::string local;
    for (IceListenObj listener : listeners) {
        char *id = IceGetListenConnectionString(listener);
        if (std::strncmp(id, "local/", 6) == 0 || std::strncmp(id, "unix/", 5) == 0)
            local += (local.empty() ? "" : ",") + std::string(id);
        std::free(id);
    }
    say("listening %s", local.c_str());

    std::string input;
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({STDIN_FILENO, POLLIN, 0});
        for (IceListenObj listener : listeners)
            fds.push_back({IceGetListenConnectionNumber(listener), POLLIN, 0});
        for (const Client &client : s_clients)
            fds.push_back({IceConnectionNumber(client.ice), POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        std::size_t at = 0;
        if (fds[at++].revents) {
            char buffer[512];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0)
                exitAtOnce();
            input.append(buffer, std::size_t(got));
            for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
                const std::string line = input.substr(0, end);
                input.erase(0, end + 1);
                command(line);
            }
        }
        for (IceListenObj listener : listeners) {
            if (!fds[at++].revents)
                continue;
            IceAcceptStatus status;
            if (IceConn ice = IceAcceptConnection(listener, &status); ice && status == IceAcceptSuccess)
                s_clients.push_back({nullptr, ice});
        }
        std::vector<IceConn> ready;
        for (; at < fds.size(); ++at)
            if (fds[at].revents)
                ready.push_back(s_clients[at - 1 - listeners.size()].ice);
        for (IceConn ice : ready) {
            bool known = false;
            for (const Client &client : s_clients)
                known = known || client.ice == ice;
            if (!known)
                continue; // closed by an earlier one's messages
            const IceProcessMessagesStatus status = IceProcessMessages(ice, nullptr, nullptr);
            if (status == IceProcessMessagesConnectionClosed) {
                forgetClient(ice); // libICE has freed it
            } else if (status == IceProcessMessagesIOError) {
                say("connection-lost");
                dropClient(ice);
            } else if (IceConnectionStatus(ice) == IceConnectRejected) {
                dropClient(ice);
            }
        }
    }
}
