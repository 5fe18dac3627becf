/* The floor of the batch forms: a minimal C walker of an OMF library that
 * reads the file with read(2) in blocks, steps from record to record (the
 * zero fill after a module crossed in steps of 16, as the scanner crosses
 * it, up to the library end record) and touches every byte of every name
 * the forms read: module names, public, communal, alias and external names,
 * LNAMES. Prints the sum of those bytes and the count of names.
 *
 *   bench_walk LIBRARY
 */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { BLOCK = 64 * 1024, WINDOW = 4 * BLOCK };

static unsigned char window[WINDOW];
static size_t held; /* bytes in the window */
static size_t at;   /* the walk's place in it */
static int input;
static uint64_t sum, names;

/* At least `count` bytes from `at` on, as far as the file has them. */
static size_t Ensure(size_t count) {
    if (held - at >= count) return count;
    memmove(window, window + at, held - at);
    held -= at;
    at = 0;
    while (held < count) {
        const ssize_t got = read(input, window + held, BLOCK);
        if (got <= 0) break;
        held += (size_t)got;
    }
    return held - at < count ? held - at : count;
}

static void Touch(const unsigned char* p, size_t length) {
    for (size_t i = 0; i < length; ++i) sum += p[i];
    ++names;
}

/* The names of a record whose entries are a name, `fixed` bytes and an index. */
static void Entries(const unsigned char* p, const unsigned char* end, size_t fixed) {
    while (end - p > 1) {
        const size_t length = p[0];
        if ((size_t)(end - p) < 1 + length + fixed + 1) return;
        Touch(p + 1, length);
        p += 1 + length + fixed;
        p += (*p & 0x80) ? 2 : 1;
    }
}

static void Lnames(const unsigned char* p, const unsigned char* end) {
    while (end - p > 1 && (size_t)(end - p) >= 1u + p[0]) {
        Touch(p + 1, p[0]);
        p += 1 + p[0];
    }
}

static const unsigned char* Index(const unsigned char* p) {
    return p + ((*p & 0x80) ? 2 : 1);
}

static void Record(unsigned type, const unsigned char* body, const unsigned char* end) {
    switch (type) {
        case 0x80: /* THEADR */
            if (end > body && (size_t)(end - body) >= 1u + body[0]) Touch(body + 1, body[0]);
            break;
        case 0x90: /* PUBDEF */
        case 0x91: {
            const unsigned char* p = Index(body); /* group */
            const int frame = (*p == 0);
            p = Index(p); /* segment */
            if (frame) p += 2;
            if (p < end) Entries(p, end, type == 0x90 ? 2 : 4);
            break;
        }
        case 0x8C: /* EXTDEF */
            Entries(body, end, 0);
            break;
        case 0x96: /* LNAMES, LLNAMES */
        case 0xCA:
        case 0xC6: /* ALIAS: both names */
            Lnames(body, end);
            break;
        default:
            break;
    }
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: bench_walk LIBRARY\n");
        return 2;
    }
    input = open(argv[1], O_RDONLY);
    if (input < 0) {
        perror(argv[1]);
        return 1;
    }
    uint64_t pos = 0;
    int fillMayFollow = 0;
    for (;;) {
        if (Ensure(3) < 3) break;
        const unsigned char* h = window + at;
        const unsigned type = h[0];
        const size_t length = h[1] | (size_t)h[2] << 8;
        if ((fillMayFollow && (type == 0 || length == 0)) || (type == 0 && length == 0)) {
            const uint64_t next = fillMayFollow ? (pos + 15) & ~(uint64_t)15 : (pos + 16) & ~(uint64_t)15;
            fillMayFollow = 0;
            if (Ensure((size_t)(next - pos)) < next - pos) break;
            at += (size_t)(next - pos);
            pos = next;
            continue;
        }
        if (Ensure(3 + length) < 3 + length) break;
        const unsigned char* body = window + at + 3;
        if (length > 0) Record(type, body, body + length - 1);
        if (type == 0xF1) break;
        at += 3 + length;
        pos += 3 + length;
        fillMayFollow = type == 0x8A || type == 0x8B || type == 0xF0;
    }
    printf("%llu names, byte sum %llu\n", (unsigned long long)names, (unsigned long long)sum);
    close(input);
    return 0;
}
