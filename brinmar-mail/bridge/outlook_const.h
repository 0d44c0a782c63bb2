#pragma once
// Outlook's object-model constants and the limits the Outlook bridge reads with,
// shared by its reading, writing and health operations.

#include <string>
#include <vector>

#include "platform/com.h"

namespace brinmar {

class comBridge;

namespace outlookConst {
inline constexpr int kFolderOutbox = 4, kFolderSent = 5, kFolderInbox = 6;
inline constexpr int kClassMail = 43;
inline constexpr int kRecipientTo = 1, kRecipientCc = 2;
inline constexpr int kAttachByValue = 1;
inline constexpr int kFormatPlain = 1, kFormatHTML = 2;
inline constexpr int kMailItem = 0;    // CreateItem
inline constexpr int kDiscard = 1;     // Close without saving
inline constexpr int kMaxStores = 12;  // data files the mail is read from
inline constexpr int kMaxRecipients = 40;
inline constexpr int kListedAttachments = 10;
inline constexpr size_t kBodyRunes = 20000;
}  // namespace outlookConst

// The FileName of the mail's first `limit` attachments (failed ones skipped); inside a job.
std::vector<std::string> attachNames(comBridge& b, const com::DispatchPtr& it, int limit);

}  // namespace brinmar
