// Mixed-radix real FFT. The passes are written with 1-based, column-major
// accessors so each butterfly reads like its textbook formulation; every pass
// ping-pongs between the frame and the scratch part of the work area.
#include "restoration/fft.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/constants.h"

namespace korvi::restoration {
namespace {

// Factor table helpers: integers stored in the double area from element 2n on.
int32_t GetInt(const double* base, int index) {
    // The index counts int32 slots, not doubles: slot 0 holds n, slot 1 the factor count, and
    // slots 2 onward the factors. memcpy avoids aliasing and alignment problems when reading ints
    // out of double storage.
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(base) + sizeof(int32_t) * index, sizeof v);
    return v;
}
// Writes one int32 slot with the same byte layout that GetInt reads.
void PutInt(double* base, int index, int32_t v) {
    std::memcpy(reinterpret_cast<unsigned char*>(base) + sizeof(int32_t) * index, &v, sizeof v);
}

// ---- forward passes: cc(ido, l1, ip) -> ch(ido, ip, l1) ----

#define CC(a, b, c) cc[((a)-1) + ido * (((b)-1) + l1 * ((c)-1))]
// IP is not a parameter; each pass declares it as a constexpr so this macro picks up that pass's
// radix.
#define CH(a, b, c) ch[((a)-1) + ido * (((b)-1) + IP * ((c)-1))]
// The twiddle arrays are addressed 1-based like the data, and each holds (cos, sin) pairs as
// written by RealFftInit.
#define WA1(x) wa1[(x)-1]
#define WA2(x) wa2[(x)-1]
#define WA3(x) wa3[(x)-1]
#define WA4(x) wa4[(x)-1]

// Radix-2 forward pass. The first loop handles element 1 of every column, where no twiddle is
// needed: the sum goes to the start of block 1 and the difference to the end of block 2. This is
// the half-complex packing the other passes also use.
void Radf2(int ido, int l1, const double* cc, double* ch, const double* wa1) {
    constexpr int IP = 2;
    for (int k = 1; k <= l1; ++k) {
        CH(1, 1, k) = CC(1, k, 1) + CC(1, k, 2);
        CH(ido, 2, k) = CC(1, k, 1) - CC(1, k, 2);
    }
    // With ido == 1 each column has a single element, and the first loop has already done all the
    // work.
    if (ido < 2) return;
    if (ido > 2) {
        const int idp2 = ido + 2;
        for (int k = 1; k <= l1; ++k)
            for (int i = 3; i <= ido; i += 2) {
                // ic mirrors i across the block: with ido = 9, i = 3 pairs with ic = 8 and i = 9
                // pairs with ic = 2. This lets each conjugate pair be stored once, front and back.
                const int ic = idp2 - i;
                // Multiplies the second input (re, im) by the conjugate twiddle (cos - i sin): tr2
                // = c*re + s*im and ti2 = c*im - s*re.
                const double tr2 = WA1(i - 2) * CC(i - 1, k, 2) + WA1(i - 1) * CC(i, k, 2);
                const double ti2 = WA1(i - 2) * CC(i, k, 2) - WA1(i - 1) * CC(i - 1, k, 2);
                CH(i, 1, k) = CC(i, k, 1) + ti2;
                CH(ic, 2, k) = ti2 - CC(i, k, 1);
                CH(i - 1, 1, k) = CC(i - 1, k, 1) + tr2;
                CH(ic - 1, 2, k) = CC(i - 1, k, 1) - tr2;
            }
        // An odd ido leaves no middle element, so the pass is complete here.
        if (ido % 2 == 1) return;
    }
    // For even ido, element ido has no partner in the loop above. It is stored without a twiddle,
    // with its second-input value negated into block 2.
    for (int k = 1; k <= l1; ++k) {
        CH(1, 2, k) = -CC(ido, k, 2);
        CH(ido, 1, k) = CC(ido, k, 1);
    }
}

// Radix-3 forward pass. As with radix 2, element 1 is handled first with no twiddle, then the
// complex pairs (i-1, i) are handled with twiddles wa1 and wa2.
void Radf3(int ido, int l1, const double* cc, double* ch, const double* wa1, const double* wa2) {
    constexpr int IP = 3;
    constexpr double taur = -0.5;
    constexpr double taui = 0.866025403784439;
    for (int k = 1; k <= l1; ++k) {
        const double cr2 = CC(1, k, 2) + CC(1, k, 3);
        CH(1, 1, k) = CC(1, k, 1) + cr2;
        CH(1, 3, k) = taui * (CC(1, k, 3) - CC(1, k, 2));
        CH(ido, 2, k) = CC(1, k, 1) + taur * cr2;
    }
    // This pass has no even-ido tail. Because the factor list puts 4s and 2s before odd factors,
    // and ido is the product of the factors after the current one, ido is odd whenever this pass
    // runs.
    if (ido == 1) return;
    const int idp2 = ido + 2;
    for (int k = 1; k <= l1; ++k)
        for (int i = 3; i <= ido; i += 2) {
            const int ic = idp2 - i;
            const double dr2 = WA1(i - 2) * CC(i - 1, k, 2) + WA1(i - 1) * CC(i, k, 2);
            const double di2 = WA1(i - 2) * CC(i, k, 2) - WA1(i - 1) * CC(i - 1, k, 2);
            const double dr3 = WA2(i - 2) * CC(i - 1, k, 3) + WA2(i - 1) * CC(i, k, 3);
            const double di3 = WA2(i - 2) * CC(i, k, 3) - WA2(i - 1) * CC(i - 1, k, 3);
            const double cr2 = dr2 + dr3;
            const double ci2 = di2 + di3;
            CH(i - 1, 1, k) = CC(i - 1, k, 1) + cr2;
            CH(i, 1, k) = CC(i, k, 1) + ci2;
            const double tr2 = CC(i - 1, k, 1) + taur * cr2;
            const double ti2 = CC(i, k, 1) + taur * ci2;
            const double tr3 = taui * (di2 - di3);
            const double ti3 = taui * (dr3 - dr2);
            CH(i - 1, 3, k) = tr2 + tr3;
            CH(ic - 1, 2, k) = tr2 - tr3;
            CH(i, 3, k) = ti2 + ti3;
            CH(ic, 2, k) = ti3 - ti2;
        }
}

// Radix-4 forward pass, with the same three stages as Radf2: element 1, twiddled middle pairs, and
// the middle element when ido is even.
void Radf4(int ido, int l1, const double* cc, double* ch, const double* wa1, const double* wa2,
           const double* wa3) {
    constexpr int IP = 4;
    constexpr double hsqt2 = 0.7071067811865475;
    for (int k = 1; k <= l1; ++k) {
        const double tr1 = CC(1, k, 2) + CC(1, k, 4);
        const double tr2 = CC(1, k, 1) + CC(1, k, 3);
        CH(1, 1, k) = tr1 + tr2;
        CH(ido, 4, k) = tr2 - tr1;
        CH(ido, 2, k) = CC(1, k, 1) - CC(1, k, 3);
        CH(1, 3, k) = CC(1, k, 4) - CC(1, k, 2);
    }
    if (ido < 2) return;
    if (ido > 2) {
        const int idp2 = ido + 2;
        for (int k = 1; k <= l1; ++k)
            for (int i = 3; i <= ido; i += 2) {
                const int ic = idp2 - i;
                const double cr2 = WA1(i - 2) * CC(i - 1, k, 2) + WA1(i - 1) * CC(i, k, 2);
                const double ci2 = WA1(i - 2) * CC(i, k, 2) - WA1(i - 1) * CC(i - 1, k, 2);
                const double cr3 = WA2(i - 2) * CC(i - 1, k, 3) + WA2(i - 1) * CC(i, k, 3);
                const double ci3 = WA2(i - 2) * CC(i, k, 3) - WA2(i - 1) * CC(i - 1, k, 3);
                const double cr4 = WA3(i - 2) * CC(i - 1, k, 4) + WA3(i - 1) * CC(i, k, 4);
                const double ci4 = WA3(i - 2) * CC(i, k, 4) - WA3(i - 1) * CC(i - 1, k, 4);
                const double tr1 = cr2 + cr4;
                const double tr4 = cr4 - cr2;
                const double ti1 = ci2 + ci4;
                const double ti4 = ci2 - ci4;
                const double ti2 = CC(i, k, 1) + ci3;
                const double ti3 = CC(i, k, 1) - ci3;
                const double tr2 = CC(i - 1, k, 1) + cr3;
                const double tr3 = CC(i - 1, k, 1) - cr3;
                CH(i - 1, 1, k) = tr1 + tr2;
                CH(ic - 1, 4, k) = tr2 - tr1;
                CH(i, 1, k) = ti1 + ti2;
                CH(ic, 4, k) = ti1 - ti2;
                CH(i - 1, 3, k) = ti4 + tr3;
                CH(ic - 1, 2, k) = tr3 - ti4;
                CH(i, 3, k) = tr4 + ti3;
                CH(ic, 2, k) = tr4 - ti3;
            }
        // Odd ido has no middle element to treat.
        if (ido % 2 == 1) return;
    }
    // The middle element of each block is combined without a table twiddle; hsqt2 scales the
    // rotated second and fourth inputs.
    for (int k = 1; k <= l1; ++k) {
        const double ti1 = -hsqt2 * (CC(ido, k, 2) + CC(ido, k, 4));
        const double tr1 = hsqt2 * (CC(ido, k, 2) - CC(ido, k, 4));
        CH(ido, 1, k) = tr1 + CC(ido, k, 1);
        CH(ido, 3, k) = CC(ido, k, 1) - tr1;
        CH(1, 2, k) = ti1 - CC(ido, k, 3);
        CH(1, 4, k) = ti1 + CC(ido, k, 3);
    }
}

// Radix-5 forward pass. Like Radf3 it relies on ido being odd, so only element 1 and the twiddled
// pairs exist.
void Radf5(int ido, int l1, const double* cc, double* ch, const double* wa1, const double* wa2,
           const double* wa3, const double* wa4) {
    constexpr int IP = 5;
    constexpr double tr11 = 0.309016994374947;
    constexpr double ti11 = 0.951056516295154;
    constexpr double tr12 = -0.809016994374947;
    constexpr double ti12 = 0.587785252292473;
    for (int k = 1; k <= l1; ++k) {
        const double cr2 = CC(1, k, 5) + CC(1, k, 2);
        const double ci5 = CC(1, k, 5) - CC(1, k, 2);
        const double cr3 = CC(1, k, 4) + CC(1, k, 3);
        const double ci4 = CC(1, k, 4) - CC(1, k, 3);
        CH(1, 1, k) = CC(1, k, 1) + cr2 + cr3;
        CH(ido, 2, k) = CC(1, k, 1) + tr11 * cr2 + tr12 * cr3;
        CH(1, 3, k) = ti11 * ci5 + ti12 * ci4;
        CH(ido, 4, k) = CC(1, k, 1) + tr12 * cr2 + tr11 * cr3;
        CH(1, 5, k) = ti12 * ci5 - ti11 * ci4;
    }
    // ido == 1 means a single real element per column, already finished by the first loop.
    if (ido == 1) return;
    const int idp2 = ido + 2;
    for (int k = 1; k <= l1; ++k)
        for (int i = 3; i <= ido; i += 2) {
            const int ic = idp2 - i;
            const double dr2 = WA1(i - 2) * CC(i - 1, k, 2) + WA1(i - 1) * CC(i, k, 2);
            const double di2 = WA1(i - 2) * CC(i, k, 2) - WA1(i - 1) * CC(i - 1, k, 2);
            const double dr3 = WA2(i - 2) * CC(i - 1, k, 3) + WA2(i - 1) * CC(i, k, 3);
            const double di3 = WA2(i - 2) * CC(i, k, 3) - WA2(i - 1) * CC(i - 1, k, 3);
            const double dr4 = WA3(i - 2) * CC(i - 1, k, 4) + WA3(i - 1) * CC(i, k, 4);
            const double di4 = WA3(i - 2) * CC(i, k, 4) - WA3(i - 1) * CC(i - 1, k, 4);
            const double dr5 = WA4(i - 2) * CC(i - 1, k, 5) + WA4(i - 1) * CC(i, k, 5);
            const double di5 = WA4(i - 2) * CC(i, k, 5) - WA4(i - 1) * CC(i - 1, k, 5);
            const double cr2 = dr2 + dr5;
            const double ci5 = dr5 - dr2;
            const double cr5 = di2 - di5;
            const double ci2 = di2 + di5;
            const double cr3 = dr3 + dr4;
            const double ci4 = dr4 - dr3;
            const double cr4 = di3 - di4;
            const double ci3 = di3 + di4;
            CH(i - 1, 1, k) = CC(i - 1, k, 1) + cr2 + cr3;
            CH(i, 1, k) = CC(i, k, 1) + ci2 + ci3;
            const double tr2 = CC(i - 1, k, 1) + tr11 * cr2 + tr12 * cr3;
            const double ti2 = CC(i, k, 1) + tr11 * ci2 + tr12 * ci3;
            const double tr3 = CC(i - 1, k, 1) + tr12 * cr2 + tr11 * cr3;
            const double ti3 = CC(i, k, 1) + tr12 * ci2 + tr11 * ci3;
            const double tr5 = ti11 * cr5 + ti12 * cr4;
            const double ti5 = ti11 * ci5 + ti12 * ci4;
            const double tr4 = ti12 * cr5 - ti11 * cr4;
            const double ti4 = ti12 * ci5 - ti11 * ci4;
            CH(i - 1, 3, k) = tr2 + tr5;
            CH(ic - 1, 2, k) = tr2 - tr5;
            CH(i, 3, k) = ti2 + ti5;
            CH(ic, 2, k) = ti5 - ti2;
            CH(i - 1, 5, k) = tr3 + tr4;
            CH(ic - 1, 4, k) = tr3 - tr4;
            CH(i, 5, k) = ti3 + ti4;
            CH(ic, 4, k) = ti4 - ti3;
        }
}

#undef CC
#undef CH

// ---- backward passes: cc(ido, ip, l1) -> ch(ido, l1, ip) ----

#define CC(a, b, c) cc[((a)-1) + ido * (((b)-1) + IP * ((c)-1))]
// The backward macros swap the roles of the forward ones. Input is read in the packed (ido, IP,
// l1) order and output is written in column (ido, l1, IP) order.
#define CH(a, b, c) ch[((a)-1) + ido * (((b)-1) + l1 * ((c)-1))]

// Radix-2 backward pass, undoing Radf2's packing: the first loop rebuilds element 1 from the pair
// stored at the start of block 1 and the end of block 2.
void Radb2(int ido, int l1, const double* cc, double* ch, const double* wa1) {
    constexpr int IP = 2;
    for (int k = 1; k <= l1; ++k) {
        CH(1, k, 1) = CC(1, 1, k) + CC(ido, 2, k);
        CH(1, k, 2) = CC(1, 1, k) - CC(ido, 2, k);
    }
    if (ido < 2) return;
    if (ido > 2) {
        const int idp2 = ido + 2;
        for (int k = 1; k <= l1; ++k)
            for (int i = 3; i <= ido; i += 2) {
                const int ic = idp2 - i;
                CH(i - 1, k, 1) = CC(i - 1, 1, k) + CC(ic - 1, 2, k);
                const double tr2 = CC(i - 1, 1, k) - CC(ic - 1, 2, k);
                CH(i, k, 1) = CC(i, 1, k) - CC(ic, 2, k);
                const double ti2 = CC(i, 1, k) + CC(ic, 2, k);
                // Multiplies by the twiddle itself (cos + i sin), the inverse of the forward
                // pass's conjugate rotation.
                CH(i - 1, k, 2) = WA1(i - 2) * tr2 - WA1(i - 1) * ti2;
                CH(i, k, 2) = WA1(i - 2) * ti2 + WA1(i - 1) * tr2;
            }
        if (ido % 2 == 1) return;
    }
    for (int k = 1; k <= l1; ++k) {
        // The middle element is written twice its packed value. None of the passes here divide by
        // n, so any normalisation of a forward/backward round trip is left to the caller.
        CH(ido, k, 1) = CC(ido, 1, k) + CC(ido, 1, k);
        CH(ido, k, 2) = -(CC(1, 2, k) + CC(1, 2, k));
    }
}

// Radix-3 backward pass, the mirror of Radf3, and likewise run only with odd ido.
void Radb3(int ido, int l1, const double* cc, double* ch, const double* wa1, const double* wa2) {
    constexpr int IP = 3;
    constexpr double taur = -0.5;
    constexpr double taui = 0.866025403784439;
    for (int k = 1; k <= l1; ++k) {
        // Only one member of each conjugate pair is stored, so its contribution is added twice.
        const double tr2 = CC(ido, 2, k) + CC(ido, 2, k);
        const double cr2 = CC(1, 1, k) + taur * tr2;
        CH(1, k, 1) = CC(1, 1, k) + tr2;
        const double ci3 = taui * (CC(1, 3, k) + CC(1, 3, k));
        CH(1, k, 2) = cr2 - ci3;
        CH(1, k, 3) = cr2 + ci3;
    }
    if (ido == 1) return;
    const int idp2 = ido + 2;
    for (int k = 1; k <= l1; ++k)
        for (int i = 3; i <= ido; i += 2) {
            const int ic = idp2 - i;
            const double tr2 = CC(i - 1, 3, k) + CC(ic - 1, 2, k);
            const double cr2 = CC(i - 1, 1, k) + taur * tr2;
            CH(i - 1, k, 1) = CC(i - 1, 1, k) + tr2;
            const double ti2 = CC(i, 3, k) - CC(ic, 2, k);
            const double ci2 = CC(i, 1, k) + taur * ti2;
            CH(i, k, 1) = CC(i, 1, k) + ti2;
            const double cr3 = taui * (CC(i - 1, 3, k) - CC(ic - 1, 2, k));
            const double ci3 = taui * (CC(i, 3, k) + CC(ic, 2, k));
            const double dr2 = cr2 - ci3;
            const double dr3 = cr2 + ci3;
            const double di2 = ci2 + cr3;
            const double di3 = ci2 - cr3;
            CH(i - 1, k, 2) = WA1(i - 2) * dr2 - WA1(i - 1) * di2;
            CH(i, k, 2) = WA1(i - 2) * di2 + WA1(i - 1) * dr2;
            CH(i - 1, k, 3) = WA2(i - 2) * dr3 - WA2(i - 1) * di3;
            CH(i, k, 3) = WA2(i - 2) * di3 + WA2(i - 1) * dr3;
        }
}

// Radix-4 backward pass; the first loop rebuilds element 1 of all four outputs from the four
// packed edge values of each column.
void Radb4(int ido, int l1, const double* cc, double* ch, const double* wa1, const double* wa2,
           const double* wa3) {
    constexpr int IP = 4;
    constexpr double sqrt2 = dsp::kSqrt2Full;
    for (int k = 1; k <= l1; ++k) {
        const double tr1 = CC(1, 1, k) - CC(ido, 4, k);
        const double tr2 = CC(1, 1, k) + CC(ido, 4, k);
        const double tr3 = CC(ido, 2, k) + CC(ido, 2, k);
        const double tr4 = CC(1, 3, k) + CC(1, 3, k);
        CH(1, k, 1) = tr2 + tr3;
        CH(1, k, 2) = tr1 - tr4;
        CH(1, k, 3) = tr2 - tr3;
        CH(1, k, 4) = tr1 + tr4;
    }
    if (ido < 2) return;
    if (ido > 2) {
        const int idp2 = ido + 2;
        for (int k = 1; k <= l1; ++k)
            for (int i = 3; i <= ido; i += 2) {
                const int ic = idp2 - i;
                const double ti1 = CC(i, 1, k) + CC(ic, 4, k);
                const double ti2 = CC(i, 1, k) - CC(ic, 4, k);
                const double ti3 = CC(i, 3, k) - CC(ic, 2, k);
                const double tr4 = CC(i, 3, k) + CC(ic, 2, k);
                const double tr1 = CC(i - 1, 1, k) - CC(ic - 1, 4, k);
                const double tr2 = CC(i - 1, 1, k) + CC(ic - 1, 4, k);
                const double ti4 = CC(i - 1, 3, k) - CC(ic - 1, 2, k);
                const double tr3 = CC(i - 1, 3, k) + CC(ic - 1, 2, k);
                CH(i - 1, k, 1) = tr2 + tr3;
                const double cr3 = tr2 - tr3;
                CH(i, k, 1) = ti2 + ti3;
                const double ci3 = ti2 - ti3;
                const double cr2 = tr1 - tr4;
                const double cr4 = tr1 + tr4;
                const double ci2 = ti1 + ti4;
                const double ci4 = ti1 - ti4;
                CH(i - 1, k, 2) = WA1(i - 2) * cr2 - WA1(i - 1) * ci2;
                CH(i, k, 2) = WA1(i - 2) * ci2 + WA1(i - 1) * cr2;
                CH(i - 1, k, 3) = WA2(i - 2) * cr3 - WA2(i - 1) * ci3;
                CH(i, k, 3) = WA2(i - 2) * ci3 + WA2(i - 1) * cr3;
                CH(i - 1, k, 4) = WA3(i - 2) * cr4 - WA3(i - 1) * ci4;
                CH(i, k, 4) = WA3(i - 2) * ci4 + WA3(i - 1) * cr4;
            }
        if (ido % 2 == 1) return;
    }
    // Middle element for even ido. Doubling and sqrt2 scaling here correspond to the hsqt2
    // rotation in Radf4's tail.
    for (int k = 1; k <= l1; ++k) {
        const double ti1 = CC(1, 2, k) + CC(1, 4, k);
        const double ti2 = CC(1, 4, k) - CC(1, 2, k);
        const double tr1 = CC(ido, 1, k) - CC(ido, 3, k);
        const double tr2 = CC(ido, 1, k) + CC(ido, 3, k);
        CH(ido, k, 1) = tr2 + tr2;
        CH(ido, k, 2) = sqrt2 * (tr1 - ti1);
        CH(ido, k, 3) = ti2 + ti2;
        CH(ido, k, 4) = -sqrt2 * (tr1 + ti1);
    }
}

// Radix-5 backward pass; like Radb3, the edge values are doubled to account for the unstored
// conjugates.
void Radb5(int ido, int l1, const double* cc, double* ch, const double* wa1, const double* wa2,
           const double* wa3, const double* wa4) {
    constexpr int IP = 5;
    constexpr double tr11 = 0.309016994374947;
    constexpr double ti11 = 0.951056516295154;
    constexpr double tr12 = -0.809016994374947;
    constexpr double ti12 = 0.587785252292473;
    for (int k = 1; k <= l1; ++k) {
        const double ti5 = CC(1, 3, k) + CC(1, 3, k);
        const double ti4 = CC(1, 5, k) + CC(1, 5, k);
        const double tr2 = CC(ido, 2, k) + CC(ido, 2, k);
        const double tr3 = CC(ido, 4, k) + CC(ido, 4, k);
        CH(1, k, 1) = CC(1, 1, k) + tr2 + tr3;
        const double cr2 = CC(1, 1, k) + tr11 * tr2 + tr12 * tr3;
        const double cr3 = CC(1, 1, k) + tr12 * tr2 + tr11 * tr3;
        const double ci5 = ti11 * ti5 + ti12 * ti4;
        const double ci4 = ti12 * ti5 - ti11 * ti4;
        CH(1, k, 2) = cr2 - ci5;
        CH(1, k, 3) = cr3 - ci4;
        CH(1, k, 4) = cr3 + ci4;
        CH(1, k, 5) = cr2 + ci5;
    }
    // ido == 1 leaves only element 1, which the first loop has produced.
    if (ido == 1) return;
    const int idp2 = ido + 2;
    for (int k = 1; k <= l1; ++k)
        for (int i = 3; i <= ido; i += 2) {
            const int ic = idp2 - i;
            const double ti5 = CC(i, 3, k) + CC(ic, 2, k);
            const double ti2 = CC(i, 3, k) - CC(ic, 2, k);
            const double ti4 = CC(i, 5, k) + CC(ic, 4, k);
            const double ti3 = CC(i, 5, k) - CC(ic, 4, k);
            const double tr5 = CC(i - 1, 3, k) - CC(ic - 1, 2, k);
            const double tr2 = CC(i - 1, 3, k) + CC(ic - 1, 2, k);
            const double tr4 = CC(i - 1, 5, k) - CC(ic - 1, 4, k);
            const double tr3 = CC(i - 1, 5, k) + CC(ic - 1, 4, k);
            CH(i - 1, k, 1) = CC(i - 1, 1, k) + tr2 + tr3;
            CH(i, k, 1) = CC(i, 1, k) + ti2 + ti3;
            const double cr2 = CC(i - 1, 1, k) + tr11 * tr2 + tr12 * tr3;
            const double ci2 = CC(i, 1, k) + tr11 * ti2 + tr12 * ti3;
            const double cr3 = CC(i - 1, 1, k) + tr12 * tr2 + tr11 * tr3;
            const double ci3 = CC(i, 1, k) + tr12 * ti2 + tr11 * ti3;
            const double cr5 = ti11 * tr5 + ti12 * tr4;
            const double ci5 = ti11 * ti5 + ti12 * ti4;
            const double cr4 = ti12 * tr5 - ti11 * tr4;
            const double ci4 = ti12 * ti5 - ti11 * ti4;
            const double dr3 = cr3 - ci4;
            const double dr4 = cr3 + ci4;
            const double di3 = ci3 + cr4;
            const double di4 = ci3 - cr4;
            const double dr5 = cr2 + ci5;
            const double dr2 = cr2 - ci5;
            const double di5 = ci2 - cr5;
            const double di2 = ci2 + cr5;
            CH(i - 1, k, 2) = WA1(i - 2) * dr2 - WA1(i - 1) * di2;
            CH(i, k, 2) = WA1(i - 2) * di2 + WA1(i - 1) * dr2;
            CH(i - 1, k, 3) = WA2(i - 2) * dr3 - WA2(i - 1) * di3;
            CH(i, k, 3) = WA2(i - 2) * di3 + WA2(i - 1) * dr3;
            CH(i - 1, k, 4) = WA3(i - 2) * dr4 - WA3(i - 1) * di4;
            CH(i, k, 4) = WA3(i - 2) * di4 + WA3(i - 1) * dr4;
            CH(i - 1, k, 5) = WA4(i - 2) * dr5 - WA4(i - 1) * di5;
            CH(i, k, 5) = WA4(i - 2) * di5 + WA4(i - 1) * dr5;
        }
}

#undef CC
#undef CH
#undef WA1
#undef WA2
#undef WA3
#undef WA4

// ---- general odd radix ----
// Arrays: cc(ido, ip, l1) and c1(ido, l1, ip) share storage, as do c2(idl1, ip);
// ch(ido, l1, ip) and ch2(idl1, ip) share the other buffer. With ido > 1 the
// forward pass reads its input from cc; with ido == 1 from ch. Either way the
// result ends up in cc.

#define CC(a, b, c) cc[((a)-1) + ido * (((b)-1) + ip * ((c)-1))]
// C1 views the same storage as cc, but with l1 as the middle dimension, so one buffer can be read
// in packed order and written in column order.
#define C1(a, b, c) c1[((a)-1) + ido * (((b)-1) + l1 * ((c)-1))]
// C2 and CH2 flatten a (ido, l1) column into one run of idl1 values, so the DFT sums below can
// treat all of it with a single index.
#define C2(a, b) c2[((a)-1) + idl1 * ((b)-1)]
#define CH(a, b, c) ch[((a)-1) + ido * (((b)-1) + l1 * ((c)-1))]
#define CH2(a, b) ch2[((a)-1) + idl1 * ((b)-1)]
#define WA(x) wa[(x)-1]

// Forward pass for any odd radix that is not 3 or 5. The inputs are twiddled and folded into sums
// and differences of mirrored columns j and ip+2-j. A direct ip-point DFT is then formed from
// those, and the result is packed back into half-complex order.
void Radfg(int ido, int ip, int l1, int idl1, double* cc, double* c1, double* c2, double* ch, double* ch2,
           const double* wa) {
    // arg is the angle step between the ip points; dcp and dsp are computed once and then reused
    // through the recurrence below.
    const double arg = dsp::kTwoPiFine / ip;
    const double dcp = std::cos(arg);
    const double dsp = std::sin(arg);
    // ipph counts element 1 plus one member of each mirrored pair: ip = 7 gives ipph = 4, pairing
    // j = 2, 3, 4 with jc = 7, 6, 5.
    const int ipph = (ip + 1) / 2;
    const int ipp2 = ip + 2;
    const int idp2 = ido + 2;

    if (ido != 1) {
        for (int ik = 1; ik <= idl1; ++ik) CH2(ik, 1) = C2(ik, 1);
        for (int j = 2; j <= ip; ++j)
            for (int k = 1; k <= l1; ++k) CH(1, k, j) = C1(1, k, j);
        // For column j, is selects that column's block of ido twiddle doubles, and idij steps
        // through its (cos, sin) pairs two at a time.
        int is = -ido;
        for (int j = 2; j <= ip; ++j) {
            is += ido;
            for (int k = 1; k <= l1; ++k) {
                int idij = is;
                for (int i = 3; i <= ido; i += 2) {
                    idij += 2;
                    CH(i - 1, k, j) = WA(idij - 1) * C1(i - 1, k, j) + WA(idij) * C1(i, k, j);
                    CH(i, k, j) = WA(idij - 1) * C1(i, k, j) - WA(idij) * C1(i - 1, k, j);
                }
            }
        }
        for (int j = 2; j <= ipph; ++j) {
            const int jc = ipp2 - j;
            for (int k = 1; k <= l1; ++k)
                for (int i = 3; i <= ido; i += 2) {
                    C1(i - 1, k, j) = CH(i - 1, k, j) + CH(i - 1, k, jc);
                    C1(i - 1, k, jc) = CH(i, k, j) - CH(i, k, jc);
                    C1(i, k, j) = CH(i, k, j) + CH(i, k, jc);
                    C1(i, k, jc) = CH(i - 1, k, jc) - CH(i - 1, k, j);
                }
        }
    } else {
        // With ido == 1 there are no twiddles. The input sits in ch, so only the first column is
        // copied across before the folding below.
        for (int ik = 1; ik <= idl1; ++ik) C2(ik, 1) = CH2(ik, 1);
    }
    for (int j = 2; j <= ipph; ++j) {
        const int jc = ipp2 - j;
        for (int k = 1; k <= l1; ++k) {
            C1(1, k, j) = CH(1, k, j) + CH(1, k, jc);
            C1(1, k, jc) = CH(1, k, jc) - CH(1, k, j);
        }
    }

    // (ar1, ai1) is advanced by one rotation per l, so at step l it holds cos and sin of
    // (l-1)*arg. The inner loop builds the powers of that rotation in the same way, which avoids a
    // trig call per term at the cost of rounding that grows with ip.
    double ar1 = 1.0, ai1 = 0.0;
    for (int l = 2; l <= ipph; ++l) {
        const int lc = ipp2 - l;
        const double ar1h = dcp * ar1 - dsp * ai1;
        ai1 = dcp * ai1 + dsp * ar1;
        ar1 = ar1h;
        for (int ik = 1; ik <= idl1; ++ik) {
            CH2(ik, l) = C2(ik, 1) + ar1 * C2(ik, 2);
            CH2(ik, lc) = ai1 * C2(ik, ip);
        }
        const double dc2 = ar1, ds2 = ai1;
        double ar2 = ar1, ai2 = ai1;
        for (int j = 3; j <= ipph; ++j) {
            const int jc = ipp2 - j;
            const double ar2h = dc2 * ar2 - ds2 * ai2;
            ai2 = dc2 * ai2 + ds2 * ar2;
            ar2 = ar2h;
            for (int ik = 1; ik <= idl1; ++ik) {
                CH2(ik, l) = CH2(ik, l) + ar2 * C2(ik, j);
                CH2(ik, lc) = CH2(ik, lc) + ai2 * C2(ik, jc);
            }
        }
    }
    // Element 1 of the output is the plain sum of the first column and every folded sum.
    for (int j = 2; j <= ipph; ++j)
        for (int ik = 1; ik <= idl1; ++ik) CH2(ik, 1) = CH2(ik, 1) + C2(ik, j);

    // Results are repacked into cc: pair j goes to the end of packed block 2j-2 and the start of
    // block 2j-1, matching the layout the fixed-radix passes use.
    for (int k = 1; k <= l1; ++k)
        for (int i = 1; i <= ido; ++i) CC(i, 1, k) = CH(i, k, 1);
    for (int j = 2; j <= ipph; ++j) {
        const int jc = ipp2 - j;
        const int j2 = j + j;
        for (int k = 1; k <= l1; ++k) {
            CC(ido, j2 - 2, k) = CH(1, k, j);
            CC(1, j2 - 1, k) = CH(1, k, jc);
        }
    }
    // ido == 1 has no pairs (i-1, i), so the packing is complete.
    if (ido == 1) return;
    for (int j = 2; j <= ipph; ++j) {
        const int jc = ipp2 - j;
        const int j2 = j + j;
        for (int k = 1; k <= l1; ++k)
            for (int i = 3; i <= ido; i += 2) {
                const int ic = idp2 - i;
                CC(i - 1, j2 - 1, k) = CH(i - 1, k, j) + CH(i - 1, k, jc);
                CC(ic - 1, j2 - 2, k) = CH(i - 1, k, j) - CH(i - 1, k, jc);
                CC(i, j2 - 1, k) = CH(i, k, j) + CH(i, k, jc);
                CC(ic, j2 - 2, k) = CH(i, k, jc) - CH(i, k, j);
            }
    }
}

// Backward general radix: input in cc; the result lands in ch when ido == 1,
// otherwise back in cc (c1).
void Radbg(int ido, int ip, int l1, int idl1, double* cc, double* c1, double* c2, double* ch, double* ch2,
           const double* wa) {
    const double arg = dsp::kTwoPiFine / ip;
    const double dcp = std::cos(arg);
    const double dsp = std::sin(arg);
    const int idp2 = ido + 2;
    const int ipp2 = ip + 2;
    const int ipph = (ip + 1) / 2;

    // Unpacks the half-complex blocks into columns, doubling the edge terms because only one
    // member of each conjugate pair was stored.
    for (int k = 1; k <= l1; ++k)
        for (int i = 1; i <= ido; ++i) CH(i, k, 1) = CC(i, 1, k);
    for (int j = 2; j <= ipph; ++j) {
        const int jc = ipp2 - j;
        const int j2 = j + j;
        for (int k = 1; k <= l1; ++k) {
            CH(1, k, j) = CC(ido, j2 - 2, k) + CC(ido, j2 - 2, k);
            CH(1, k, jc) = CC(1, j2 - 1, k) + CC(1, j2 - 1, k);
        }
    }
    // The complex pairs are split into the sum and difference columns j and jc; this step exists
    // only when each column has more than one element.
    if (ido != 1) {
        for (int j = 2; j <= ipph; ++j) {
            const int jc = ipp2 - j;
            for (int k = 1; k <= l1; ++k)
                for (int i = 3; i <= ido; i += 2) {
                    const int ic = idp2 - i;
                    CH(i - 1, k, j) = CC(i - 1, 2 * j - 1, k) + CC(ic - 1, 2 * j - 2, k);
                    CH(i - 1, k, jc) = CC(i - 1, 2 * j - 1, k) - CC(ic - 1, 2 * j - 2, k);
                    CH(i, k, j) = CC(i, 2 * j - 1, k) - CC(ic, 2 * j - 2, k);
                    CH(i, k, jc) = CC(i, 2 * j - 1, k) + CC(ic, 2 * j - 2, k);
                }
        }
    }

    // The same rotation recurrence as in Radfg, with the DFT now running from ch2 into c2.
    double ar1 = 1.0, ai1 = 0.0;
    for (int l = 2; l <= ipph; ++l) {
        const int lc = ipp2 - l;
        const double ar1h = dcp * ar1 - dsp * ai1;
        ai1 = dcp * ai1 + dsp * ar1;
        ar1 = ar1h;
        for (int ik = 1; ik <= idl1; ++ik) {
            C2(ik, l) = CH2(ik, 1) + ar1 * CH2(ik, 2);
            C2(ik, lc) = ai1 * CH2(ik, ip);
        }
        const double dc2 = ar1, ds2 = ai1;
        double ar2 = ar1, ai2 = ai1;
        for (int j = 3; j <= ipph; ++j) {
            const int jc = ipp2 - j;
            const double ar2h = dc2 * ar2 - ds2 * ai2;
            ai2 = dc2 * ai2 + ds2 * ar2;
            ar2 = ar2h;
            for (int ik = 1; ik <= idl1; ++ik) {
                C2(ik, l) = C2(ik, l) + ar2 * CH2(ik, j);
                C2(ik, lc) = C2(ik, lc) + ai2 * CH2(ik, jc);
            }
        }
    }
    // Element 1 of the output is the sum of the first column and all folded columns.
    for (int j = 2; j <= ipph; ++j)
        for (int ik = 1; ik <= idl1; ++ik) CH2(ik, 1) = CH2(ik, 1) + CH2(ik, j);
    // Mirrored columns are recombined into their difference (j) and sum (jc).
    for (int j = 2; j <= ipph; ++j) {
        const int jc = ipp2 - j;
        for (int k = 1; k <= l1; ++k) {
            CH(1, k, j) = C1(1, k, j) - C1(1, k, jc);
            CH(1, k, jc) = C1(1, k, j) + C1(1, k, jc);
        }
    }
    // With ido == 1 the result is complete in ch; no twiddles remain to apply.
    if (ido == 1) return;
    for (int j = 2; j <= ipph; ++j) {
        const int jc = ipp2 - j;
        for (int k = 1; k <= l1; ++k)
            for (int i = 3; i <= ido; i += 2) {
                CH(i - 1, k, j) = C1(i - 1, k, j) - C1(i, k, jc);
                CH(i - 1, k, jc) = C1(i - 1, k, j) + C1(i, k, jc);
                CH(i, k, j) = C1(i, k, j) + C1(i - 1, k, jc);
                CH(i, k, jc) = C1(i, k, j) - C1(i - 1, k, jc);
            }
    }

    // For ido > 1 the twiddled result is written back through c1/c2. Column j is multiplied by
    // (cos + i sin) from its block of wa, the inverse of Radfg's conjugate rotation.
    for (int ik = 1; ik <= idl1; ++ik) C2(ik, 1) = CH2(ik, 1);
    for (int j = 2; j <= ip; ++j)
        for (int k = 1; k <= l1; ++k) C1(1, k, j) = CH(1, k, j);
    int is = -ido;
    for (int j = 2; j <= ip; ++j) {
        is += ido;
        for (int k = 1; k <= l1; ++k) {
            int idij = is;
            for (int i = 3; i <= ido; i += 2) {
                idij += 2;
                C1(i - 1, k, j) = WA(idij - 1) * CH(i - 1, k, j) - WA(idij) * CH(i, k, j);
                C1(i, k, j) = WA(idij - 1) * CH(i, k, j) + WA(idij) * CH(i - 1, k, j);
            }
        }
    }
}

#undef CC
#undef C1
#undef C2
#undef CH
#undef CH2
#undef WA

}  // namespace

// Prepares the work area shared by both transforms. Doubles [0, n) are scratch space for the
// passes, [n, 2n) hold the twiddles, and from 2n on are int32 slots holding n, the factor count,
// and the factors. The work area must therefore hold 2n doubles plus room for nf + 2 ints. For n
// <= 1 nothing is written, and both transforms also return at once.
void RealFftInit(int n, double* work) {
    if (n <= 1) return;
    double* ifac = work + 2 * static_cast<size_t>(n);  // integer table lives here
    // Trial divisors run 4, 2, 3, 5, then 7, 9, 11, and so on. A composite trial such as 9 never
    // divides, because its prime factors were already removed.
    static constexpr int kTries[4] = {4, 2, 3, 5};
    int nl = n, nf = 0, j = 0, ntry = 0;
    while (nl != 1) {
        // Worked example, n = 12: 4 divides, leaving 3; 4 and 2 do not divide 3; then 3 divides,
        // leaving 1. The factors are [4, 3].
        ntry = j < 4 ? kTries[j] : ntry + 2;
        ++j;
        while (nl % ntry == 0) {
            ++nf;
            PutInt(ifac, nf + 1, ntry);
            nl /= ntry;
            // A 2 found after other factors goes to the front of the list.
            if (ntry == 2 && nf != 1) {
                for (int i = nf; i >= 2; --i) PutInt(ifac, i + 1, GetInt(ifac, i));
                PutInt(ifac, 2, 2);
            }
            // Stops as soon as n is fully factored, so the outer loop also ends without trying
            // larger divisors.
            if (nl == 1) break;
        }
    }
    PutInt(ifac, 0, n);
    PutInt(ifac, 1, nf);

    double* wa = work + n;
    const double argh = dsp::kTwoPiFine / n;
    int is = 0, l1 = 1;
    // The last factor runs with ido == 1, which needs no twiddles, so it is skipped.
    for (int k1 = 0; k1 < nf - 1; ++k1) {
        const int ip = GetInt(ifac, k1 + 2);
        int ld = 0;
        const int l2 = l1 * ip;
        const int ido = n / l2;
        // Each factor stores ip-1 blocks of ido doubles; block jj holds (cos, sin) of fi * jj*l1 *
        // 2π/n for fi = 1, 2, and so on. Example n = 12 with factors [4, 3]: radix 4 has ido = 3,
        // giving three blocks of one pair each at angles for ld = 1, 2, 3.
        for (int jj = 1; jj < ip; ++jj) {
            ld += l1;
            int i = is;
            const double argld = ld * argh;
            double fi = 0.0;
            for (int ii = 3; ii <= ido; ii += 2) {
                i += 2;
                fi += 1.0;
                const double a = fi * argld;
                wa[i - 2] = std::cos(a);
                wa[i - 1] = std::sin(a);
            }
            is += ido;
        }
        l1 = l2;
    }
}

// Forward real transform in place on c. The factors are applied from last to first, so the first
// pass has ido == 1 and the last pass the largest ido. The result is left in c in half-complex
// order.
void RealFftForward(int n, double* c, double* work) {
    if (n <= 1) return;
    double* ch = work;
    const double* wa = work + n;
    const double* ifac = work + 2 * static_cast<size_t>(n);
    const int nf = GetInt(ifac, 1);
    // iw starts past the end of the twiddle table and moves backward each pass. This keeps w1 on
    // the blocks RealFftInit wrote for that factor, since the table was filled first factor first.
    int na = 1, l2 = n, iw = n;  // na: 0 = data in c, 1 = data in ch (after the pass)
    for (int k1 = 1; k1 <= nf; ++k1) {
        const int kh = nf - k1;
        const int ip = GetInt(ifac, kh + 2);
        const int l1 = l2 / ip;
        const int ido = n / l2;
        const int idl1 = ido * l1;
        iw -= (ip - 1) * ido;
        // The toggle makes each fixed-radix pass read the buffer the previous pass wrote; after a
        // pass, na == 1 means the data is in c.
        na = 1 - na;
        const double* w1 = wa + (iw - 1);
        double* in = na ? ch : c;
        double* out = na ? c : ch;
        if (ip == 4) {
            Radf4(ido, l1, in, out, w1, w1 + ido, w1 + 2 * ido);
        } else if (ip == 2) {
            Radf2(ido, l1, in, out, w1);
        } else if (ip == 3) {
            Radf3(ido, l1, in, out, w1, w1 + ido);
        } else if (ip == 5) {
            Radf5(ido, l1, in, out, w1, w1 + ido, w1 + 2 * ido, w1 + 3 * ido);
        } else {
            // Radfg leaves its result in the same buffer it read, reading ch directly when ido ==
            // 1. The toggle is undone for that case, and na is then set to match where the data
            // lands.
            if (ido == 1) na = 1 - na;
            if (na == 0) {
                Radfg(ido, ip, l1, idl1, c, c, c, ch, ch, w1);
                na = 1;
            } else {
                Radfg(ido, ip, l1, idl1, ch, ch, ch, c, c, w1);
                na = 0;
            }
        }
        l2 = l1;
    }
    // If the last pass wrote into c the transform is done; otherwise the result is copied out of
    // the scratch area.
    if (na == 1) return;
    for (int i = 0; i < n; ++i) c[i] = ch[i];
}

// Inverse of RealFftForward, in place on c. The factors are applied first to last, so ido shrinks
// each pass, and no 1/n scaling is applied.
void RealFftBackward(int n, double* c, double* work) {
    if (n <= 1) return;
    double* ch = work;
    const double* wa = work + n;
    const double* ifac = work + 2 * static_cast<size_t>(n);
    const int nf = GetInt(ifac, 1);
    // iw walks the twiddle table forward from block 1, advancing by the (ip-1) * ido doubles each
    // factor owns.
    int na = 0, l1 = 1, iw = 1;  // na: 0 = data in c, 1 = data in ch
    for (int k1 = 1; k1 <= nf; ++k1) {
        const int ip = GetInt(ifac, k1 + 1);
        const int l2 = ip * l1;
        const int ido = n / l2;
        const int idl1 = ido * l1;
        const double* w1 = wa + (iw - 1);
        double* in = na ? ch : c;
        double* out = na ? c : ch;
        if (ip == 4) {
            Radb4(ido, l1, in, out, w1, w1 + ido, w1 + 2 * ido);
            na = 1 - na;
        } else if (ip == 2) {
            Radb2(ido, l1, in, out, w1);
            na = 1 - na;
        } else if (ip == 3) {
            Radb3(ido, l1, in, out, w1, w1 + ido);
            na = 1 - na;
        } else if (ip == 5) {
            Radb5(ido, l1, in, out, w1, w1 + ido, w1 + 2 * ido, w1 + 3 * ido);
            na = 1 - na;
        } else {
            // Radbg puts its result in its ch argument only when ido == 1 and otherwise back in
            // its cc argument, so na flips only in that case.
            if (na == 0)
                Radbg(ido, ip, l1, idl1, c, c, c, ch, ch, w1);
            else
                Radbg(ido, ip, l1, idl1, ch, ch, ch, c, c, w1);
            if (ido == 1) na = 1 - na;
        }
        l1 = l2;
        iw += (ip - 1) * ido;
    }
    // na == 0 means the last pass left the data in c; otherwise it is copied back from scratch.
    if (na == 0) return;
    for (int i = 0; i < n; ++i) c[i] = ch[i];
}

}  // namespace korvi::restoration
