#pragma once

#include <libsoup/soup.h>

#include "remote/RemoteExchange.h"

namespace tavi {

// Our answer written into libsoup's message: status, headers and content type; the body is
// left to the caller (an event stream writes it piece by piece).
void replyHead(SoupServerMessage* message, const RemoteResponse& response);
// The whole answer, status, headers and body.
void reply(SoupServerMessage* message, const RemoteResponse& response);
// Takes the connection from libsoup, writes `response` on it as far as the socket takes it at
// once, and closes it: for a request whose body is not to be read.
void replyAndClose(SoupServerMessage* message, const RemoteResponse& response);

}  // namespace tavi
