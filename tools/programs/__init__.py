"""The generated programs of quillon's tests and benchmarks, in one place.

    mnemonics    the rows of mnemonics.tsv: each instruction form with its
                 spelling in quillon's language and in GNU's
    differential random programs written twice, in quillon's language and
                 in GNU syntax, to be compared word for word
                 (tests/differential/gen.py)
    workload     the seeded benchmark workloads (bench/gen_workload.py)
    bulk         the large repetitive sources of bench/memory.sh and
                 bench/pass1.py

A generator of programs in another syntax for quillon stands beside
`differential`'s `Gen` as a class of the same interface (`run`, then
`write(DIR)` of the same three files), registered in
`differential.GENERATORS` under the syntax's name; it takes its rows and
their GNU spellings from `mnemonics`, and `compare` serves it as it is.
"""
