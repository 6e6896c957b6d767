// Loading "mouse.bin" through the real file services.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "log_bytes.h"
#include "mouse_log/mouse_log.h"
#include "temp_dir.h"

namespace mousewav {
namespace {

using testing::Bytes;
using testing::encode_log;

// Logs of chosen size and content are loaded, and the outcome, the record count and the bytes held
// are checked. log_of_size() or encode_log() makes the bytes, which reach the loader as
// "mouse.bin" through load_mouse_log() or over an open descriptor through read_mouse_log(). All
// loads share this one log, so each must replace what the load before it left there.
MouseLog g_log;

class MouseLogLoad : public testing::InTempDir {};

// n bytes of whole records every 2 ms from time 0, then a partial record.
Bytes log_of_size(std::size_t n) {
    std::vector<testing::Rec> records;
    // At 262,144 bytes the last of the 32,768 records is stamped 2 * 32,767 = 65,534, still within
    // the 65,535 that a stamp may reach. The largest accepted size is thus not refused for its
    // times.
    for (std::uint32_t i = 0; i < n / 8; ++i) records.push_back({2 * i, 1, -1});
    Bytes bytes = encode_log(records);
    bytes.resize(n, 0xFF);
    return bytes;
}

TEST_F(MouseLogLoad, OutcomeBySize) {
    struct Row {
        std::size_t size;
        LoadError expected;
        std::uint32_t records;
    };
    // The limit is 262,144 bytes, or 32,768 records of 8 bytes. 262,143 bytes hold 32,767 records
    // and 7 bytes over.
    for (const Row row : {Row{0, LoadError::no_records, 0}, Row{7, LoadError::no_records, 0},
                          Row{8, LoadError::none, 1}, Row{15, LoadError::none, 1},
                          Row{400, LoadError::none, 50}, Row{262'143, LoadError::none, 32'767},
                          Row{262'144, LoadError::none, 32'768},
                          Row{262'145, LoadError::too_large, 0},
                          Row{1'000'000, LoadError::too_large, 0}}) {
        const Bytes bytes = log_of_size(row.size);
        testing::write_file("mouse.bin", bytes);
        EXPECT_EQ(load_mouse_log(g_log), row.expected) << row.size;
        // A refused log must count 0 records, even right after a load that filled g_log.
        EXPECT_EQ(record_count(g_log), row.records) << row.size;
        if (row.expected == LoadError::none) {
            // The length includes the bytes of a partial record: 15 for a file with one whole
            // record.
            EXPECT_EQ(g_log.length, row.size);
            EXPECT_EQ(0, std::memcmp(g_log.records, bytes.data(), row.size)) << row.size;
            EXPECT_EQ(last_time_stamp(g_log), 2 * (row.records - 1)) << "the last whole record";
        }
    }
}

// A file whose length the system does not tell, as a file in /proc says
// 0, is read to its end: here a stream socket, whose length is 0 too,
// opened by the caller as a program that only reports on a log opens its
// input. The writer stops where the reader has stopped.
TEST_F(MouseLogLoad, AFileOfNoToldLengthIsReadToItsEnd) {
    const struct {
        std::size_t size;
        LoadError expected;
    } rows[] = {{0, LoadError::no_records}, {7, LoadError::no_records}, {400, LoadError::none},
                {262'144, LoadError::none}, {262'145, LoadError::too_large}};
    for (const auto& row : rows) {
        const Bytes bytes = log_of_size(row.size);
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        // The writer needs its own thread: a socket buffers only so much, and a send() that waits
        // for a reader on the same thread would never return.
        std::thread writer([&] {
            for (std::size_t at = 0; at < bytes.size();) {
                // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a
                // send to a closed end fail instead of ending the process with SIGPIPE.
                const ssize_t sent = send(ends[1], bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
                if (sent <= 0) break;
                at += static_cast<std::size_t>(sent);
            }
            // This gives the reader its end of file; without it a read to the end would wait
            // forever.
            shutdown(ends[1], SHUT_WR);
        });
        const LoadError error = read_mouse_log(g_log, platform::InputFile{ends[0]});
        // After a log that is too large, the writer may still be blocked on bytes nobody will
        // read. Shutting this end makes its send() fail, so this must come before the join.
        shutdown(ends[0], SHUT_RDWR);
        writer.join();
        // The descriptors are closed only after the join, while no thread can be using them.
        close(ends[0]);
        close(ends[1]);
        EXPECT_EQ(error, row.expected) << row.size;
        if (row.expected == LoadError::none) {
            EXPECT_EQ(g_log.length, row.size);
            EXPECT_EQ(0, std::memcmp(g_log.records, bytes.data(), row.size)) << row.size;
        }
    }
}

TEST_F(MouseLogLoad, TimeStampsMustNameAFrame) {
    struct Row {
        std::vector<testing::Rec> records;
        LoadError expected;
    };
    // 65,535 is the last stamp accepted. The large stamps stand first, in the middle and last, and
    // 4,294,967,295 is followed by 16, so looking only at the last record would miss it.
    const Row rows[] = {
        {{{65535, 1, 1}}, LoadError::none},
        {{{65536, 1, 1}}, LoadError::time_stamp_too_large},
        {{{8, 1, 1}, {4294967295u, 0, 0}, {16, 1, 1}}, LoadError::time_stamp_too_large},
        {{{8, 1, 1}, {16, 1, 1}, {1u << 20, 1, 1}}, LoadError::time_stamp_too_large},
        {{{8, 1, 1}, {16, 1, 1}, {24, 1, 1}, {65536, 1, 1}}, LoadError::time_stamp_too_large},
        {{{8, -1, -1}, {16, -1, -1}, {24, -1, -1}, {65535, -1, -1}}, LoadError::none},
    };
    for (const Row& row : rows) {
        testing::write_file("mouse.bin", encode_log(row.records));
        EXPECT_EQ(load_mouse_log(g_log), row.expected) << row.records.back().time_ms;
    }
    // A large stamp in the trailing partial record is never read.
    Bytes bytes = encode_log({{10, 1, 1}, {70000, 0, 0}});
    // 15 of the 16 bytes remain: the record at 10 ms and 7 bytes of the one at 70,000 ms.
    bytes.pop_back();
    testing::write_file("mouse.bin", bytes);
    EXPECT_EQ(load_mouse_log(g_log), LoadError::none);
    EXPECT_EQ(last_time_stamp(g_log), 10u);
}

TEST_F(MouseLogLoad, WhatCannotBeOpened) {
    EXPECT_EQ(load_mouse_log(g_log), LoadError::open_failed) << "missing";

    std::filesystem::create_directory("mouse.bin");
    EXPECT_EQ(load_mouse_log(g_log), LoadError::open_failed) << "a folder";
    std::filesystem::remove("mouse.bin");

    // Nobody opens the FIFO for writing, so an open that waited for a writer would hang here.
    ASSERT_EQ(mkfifo("mouse.bin", 0600), 0);
    EXPECT_EQ(load_mouse_log(g_log), LoadError::open_failed) << "a FIFO, without waiting";
    std::filesystem::remove("mouse.bin");

    testing::write_file("mouse.bin", encode_log({{8, 1, 1}}));
    const int holder = open("mouse.bin", O_RDONLY);
    // flock() ties the lock to this one open of the file, so the loader's own open counts as
    // another holder even within the same process. Closing holder releases it.
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    EXPECT_EQ(load_mouse_log(g_log), LoadError::open_failed) << "locked by another holder";
    close(holder);
    EXPECT_EQ(load_mouse_log(g_log), LoadError::none) << "and free again";
}

}  // namespace
}  // namespace mousewav
