#pragma once

// A messages folder as a long-kept report has it: many kept messages of a few kilobytes, every
// 50th with an alarm, every 2000th of a megabyte. The benchmarks over 100,000 messages share it.

#include <cstddef>
#include <fstream>
#include <random>
#include <string>

namespace mailwick::bench {

inline std::string keptMessageName(int i)
{
    return "message_" + std::to_string(i) + ".MSG";
}

inline void writeKeptMessage(const std::string &path, int i, size_t bodySize, std::mt19937 &random)
{
    std::string text;
    text.reserve(bodySize + 600);
    text += "Return-Path: <sender" + std::to_string(i % 977) + "@example.org>\r\n";
    text += "Received: from mail.example.org (mail.example.org [192.0.2.1]) by mx.example.net "
            "with ESMTPS id 4F2a; Tue, 14 Dec 2004 14:05:33 +0100\r\n";
    text += "From: Sender Number " + std::to_string(i % 977) + " <sender" + std::to_string(i % 977)
            + "@example.org>\r\n";
    text += "To: Recipient <me@example.net>\r\n";
    text += "Subject: Message " + std::to_string(random() % 100000) + " about the weekly figures\r\n";
    text += "Date: Tue, 14 Dec 2004 " + std::to_string(random() % 24) + ":" + std::to_string(10 + random() % 50)
            + ":33 +0100\r\n";
    text += "Message-ID: <" + std::to_string(i) + ".4711@mail.example.org>\r\n";
    text += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n";
    if (i % 50 == 0)
        text += "X-Alarm-Mode: 1\r\nX-Alarm-Time: 9:30\r\n";
    text += "\r\n";
    static const char line[] = "The quick brown fox jumps over the lazy dog, and the figures follow.\r\n";
    while (text.size() < bodySize)
        text += line;
    std::ofstream(path, std::ios::binary) << text;
}

// Messages 1 to count in the folder (its path ends with a slash).
inline void fillKeptMessages(const std::string &folder, int count)
{
    std::mt19937 random(1);
    std::uniform_int_distribution<size_t> size(1000, 7000);
    for (int i = 1; i <= count; ++i)
        writeKeptMessage(folder + keptMessageName(i), i, i % 2000 == 0 ? (1u << 20) : size(random), random);
}

} // namespace mailwick::bench
