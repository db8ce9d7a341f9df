// A growable run of bytes on the C runtime's heap, grown in steps of 512
// bytes. The Base64 encoder builds its text in one.
#pragma once

// A plain record owned by whoever declares it. Between calls an initialised
// buffer holds: cursor == data + count, count < capacity, and capacity a
// whole multiple of 512. The byte that fills the block grows it at once, so
// the buffer is never left full. Readers take count bytes from data; no
// terminating zero follows them.
struct ByteBuffer {
    char* data;      // the block from malloc, moved by realloc; null once freed
    int capacity;    // size of the block: 512, 1024, 1536, ...
    char* cursor;    // where the next byte goes
    int count;       // bytes stored so far
};

// Takes a fresh block of 512 bytes and empties the buffer; data then reads as
// an empty string. Whatever the record held before is overwritten, not
// released. When the block cannot be had the record is left released (all
// fields zero) and the result is false.
[[nodiscard]] bool ByteBufferInit(ByteBuffer* buffer);

// Appends one byte. False when the block had to grow and could not: the
// buffer is then as it was before the call, its block still its own, so
// ByteBufferFree releases it.
[[nodiscard]] bool ByteBufferPut(ByteBuffer* buffer, char value);

// Appends nCount bytes, leaving what nCount calls of ByteBufferPut would
// leave (bytes, count, capacity, growth steps), without a call per byte.
// False when a growth failed: as with ByteBufferPut, the bytes before the one
// that needed it stay stored and the block stays the buffer's own.
[[nodiscard]] bool ByteBufferPutBytes(ByteBuffer* buffer, const char* pBytes, int nCount);

// Releases the block and zeroes the record. Freeing a released record again
// does nothing.
void ByteBufferFree(ByteBuffer* buffer);
