/*
 * Downloads a URL with one blocking GET and returns the body, or an empty text when it fails.
 */
#include "marketdata/NetFile.h"

#include "marketdata/IcsClient.h"

namespace orv {

std::string TNetFile::Download(const std::string& AURL) {
  TIcsClient client;
  if (!client.SyncGet(AURL)) return std::string();
  return client.RecievedStream();
}

}  // namespace orv
